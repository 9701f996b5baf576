// The Photonfocus camera's XML element: round trips, the tables it holds and the files that
// name tables the camera does not have.
#include <unistd.h>

#include <optional>

#include "PhotonFocusTestSupport.h"
#include "TbXMLDocument.h"

namespace {

class PhotonFocusSettingsTest : public PhotonFocusTest {
 public:
  // Writes the camera's settings into a new document whose file name carries the process id, so
  // test processes running side by side do not share a file. The document is handed back in memory
  // and the tests walk or alter it from there.
  std::unique_ptr<TbXMLDocument> Saved(TbPhotonFocusProbe& aCamera) {
    auto lDocument = std::make_unique<TbXMLDocument>(
        TbString((::testing::TempDir() + "photonfocus-" + std::to_string(getpid()) + ".xml").c_str()));
    EXPECT_EQ(lDocument->CreateDocument(TbString("Capture_Bench"), 1, 0), 0u);
    EXPECT_EQ(aCamera.SaveToXML(*lDocument), 0u) << ErrorText(aCamera);
    return lDocument;
  }
  // The "LUT" element replaced: its attributes and tables of (index text, entry count, value).
  struct Table {
    // Kept as text and written unchanged, so a case can name a table the camera does not have.
    std::string mIndex;
    // The number of "entry" elements really created, independent of the "quantity" attribute.
    int mEntries;
    UCHAR mValue;
  };
  // Moves the document's cursor down to the "LUT" element and back up, so the caller can hand the
  // document straight to LoadFromXML. The ASSERT macros leave only this helper on failure, not the
  // test that called it.
  static void ReplaceTables(TbXMLDocument& aDocument, const char* aQuantity, const char* aActive,
                            std::optional<const char*> aNonVolatile, const std::vector<Table>& aTables) {
    ASSERT_EQ(aDocument.GotoElement(TbString("camera")), 0u);
    ASSERT_EQ(aDocument.GotoElement(TbString("Photon_Focus")), 0u);
    // A saved document may hold no "LUT" element, so only one that is found is deleted. Creating
    // the new one next relies on the deletion leaving the cursor on "Photon_Focus".
    if (aDocument.GotoElement(TbString("LUT")) == 0) {
      ASSERT_EQ(aDocument.DeleteElement(), 0u);
    }
    ASSERT_EQ(aDocument.CreateElement(TbString("LUT")), 0u);
    aDocument.SetAttribute(TbString("quantity"), aQuantity);
    aDocument.SetAttribute(TbString("active"), aActive);
    // With nullopt the attribute is left out altogether, which is a different input from the text
    // "false".
    if (aNonVolatile) aDocument.SetAttribute(TbString("non_volatile"), *aNonVolatile);
    for (const Table& lTable : aTables) {
      ASSERT_EQ(aDocument.CreateElement(TbString("lut")), 0u);
      // Stays at 1024 whatever mEntries is, so the case with 10 entries has fewer than its
      // attribute announces.
      aDocument.SetAttribute(TbString("quantity"), "1024");
      aDocument.SetAttribute(TbString("index"), lTable.mIndex.c_str());
      // An element created with a value does not become the current one: the entries are siblings,
      // and a single step up after the loop leaves "lut".
      for (int lAt = 0; lAt < lTable.mEntries; ++lAt) aDocument.CreateElement(TbString("entry"), lTable.mValue);
      aDocument.GotoParentElement();
    }
    // Three steps up for the three levels entered: "LUT", "Photon_Focus" and "camera".
    aDocument.GotoParentElement();
    aDocument.GotoParentElement();
    aDocument.GotoParentElement();
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed read is
  // reported and the caller still gets a table to compare.
  static TbPhotonFocusCamera::Table TableOf(TbPhotonFocusCamera& aCamera, UCHAR aLUT) {
    TbPhotonFocusCamera::Table lTable{};
    EXPECT_EQ(aCamera.GetLUTData(aLUT, lTable.data()), 0u);
    return lTable;
  }
};

TEST_F(PhotonFocusSettingsTest, SettingsAndTablesComeBackAsSaved) {
  auto lCamera = Open(28);
  ASSERT_EQ(lCamera->SetLinLog2L(65535), 0u);
  ASSERT_EQ(lCamera->SetLinLog2H(4464), 0u);
  ASSERT_EQ(lCamera->SetLinLog2F(12.5f), 0u);
  ASSERT_EQ(lCamera->SetLinePause(77), 0u);
  TbPhotonFocusCamera::Table lTable{};
  // The pattern repeats every 256 entries, as the cast drops the higher bits: entries 0 and 256
  // both hold 0x5A. Neighbouring entries differ, so a shifted or reordered table would not compare
  // equal.
  for (size_t lAt = 0; lAt < lTable.size(); ++lAt) lTable[lAt] = static_cast<UCHAR>(lAt ^ 0x5A);
  ASSERT_EQ(lCamera->SetLUTData(2, lTable.data()), 0u);
  ASSERT_EQ(lCamera->SetActiveLUT(2), 0u);
  ASSERT_EQ(lCamera->SetNonVolatileLUT(true), 0u);
  auto lDocument = Saved(*lCamera);
  // Only the table that holds data is written, with its 1024 entries.
  ASSERT_EQ(lDocument->GotoElement(TbString("camera")), 0u);
  ASSERT_EQ(lDocument->GotoElement(TbString("Photon_Focus")), 0u);
  ASSERT_EQ(lDocument->GotoElement(TbString("LUT")), 0u);
  ASSERT_EQ(lDocument->GotoFirstChild(), 0u);
  TbString lIndex;
  ASSERT_EQ(lDocument->GetAttribute(TbString("index"), lIndex), 0u);
  EXPECT_EQ(lIndex, TbString("2"));
  // No second "lut" follows, so the three tables that were never set are absent. The failed move
  // leaves the cursor on the first one, whose entries are counted next.
  EXPECT_NE(lDocument->GotoNextElement(), 0u);
  int lEntries = 0;
  if (lDocument->GotoFirstChild() == 0) {
    do ++lEntries;
    while (lDocument->GotoNextElement() == 0);
    lDocument->GotoParentElement();
  }
  EXPECT_EQ(lEntries, 1024);
  // Climbs out of "lut", "LUT", "Photon_Focus" and "camera", because LoadFromXML has to find the
  // camera's element from the top again.
  for (int lUp = 0; lUp < 4; ++lUp) lDocument->GotoParentElement();

  // A fresh camera loads what the first saved.
  lCamera.reset();
  // Comes after the first camera is gone, since that camera points to the grabber that Renew
  // destroys. The new model has seen none of the values, so they can only come from the document.
  Renew();
  auto lLoaded = Open(28);
  ASSERT_EQ(lLoaded->LoadFromXML(*lDocument), 0u) << ErrorText(*lLoaded);
  USHORT lValue = 0;
  lLoaded->GetLinLog2L(lValue);
  EXPECT_EQ(lValue, 65535u);
  lLoaded->GetLinLog2H(lValue);
  EXPECT_EQ(lValue, 4464u);
  float lPercent = 0.0f;
  lLoaded->GetLinLog2F(lPercent);
  // 12.5 has an exact binary form, so plain equality holds if the text in the document keeps it.
  EXPECT_EQ(lPercent, 12.5f);
  lLoaded->GetLinePause(lValue);
  EXPECT_EQ(lValue, 77u);
  EXPECT_EQ(TableOf(*lLoaded, 2), lTable);
  UCHAR lActive = 0;
  lLoaded->GetActiveLUT(lActive);
  EXPECT_EQ(lActive, 2);
  bool lNonVolatile = false;
  lLoaded->GetNonVolatileLUT(lNonVolatile);
  EXPECT_TRUE(lNonVolatile);
}

TEST_F(PhotonFocusSettingsTest, TablesInTheFileAgainstTheCamerasTables) {
  const struct {
    const char* mName;
    const char* mQuantity;
    const char* mActive;
    std::optional<const char*> mNonVolatile;
    std::vector<Table> mTables;
    ULONG mResult;
  } lCases[] = {
      {"quantity 4 against 2 tables reads two", "4", "1", "true", {{"0", 1024, 1}, {"1", 1024, 2}, {"1", 1024, 3}}, 0},
      {"10 entries change the first 10 bytes", "2", "0", std::nullopt, {{"1", 10, 9}}, 0},
      {"a table index past the camera's tables", "2", "0", "false", {{"7", 1024, 4}}, TB_RESULT_CORRUPTED_FILE},
      {"an active table past the camera's tables", "2", "5", "false", {{"0", 1024, 4}}, TB_RESULT_CORRUPTED_FILE},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    Renew();
    // Follows Renew, which would discard the header, and precedes Open, after which the camera
    // already reports its table count.
    PresetHeader(1, 8, 2);
    auto lCamera = Open(28);
    ASSERT_EQ(lCamera->GetLUTCount(), 2u);
    auto lDocument = Saved(*lCamera);
    lCamera.reset();
    Renew();
    PresetHeader(1, 8, 2);
    ReplaceTables(*lDocument, lCase.mQuantity, lCase.mActive, lCase.mNonVolatile, lCase.mTables);
    auto lLoaded = Open(28);
    TbPhotonFocusCamera::Table lBefore{};
    lBefore.fill(0xEE);
    // Fills table 1 with a value that no case uses, so bytes the load leaves alone can be told
    // from those it writes.
    ASSERT_EQ(lLoaded->SetLUTData(1, lBefore.data()), 0u);
    // Set to true so that a false found after loading must come from the load, also when the
    // attribute is absent.
    ASSERT_EQ(lLoaded->SetNonVolatileLUT(true), 0u);
    const ULONG lResult = lLoaded->LoadFromXML(*lDocument);
    EXPECT_EQ(lResult, lCase.mResult) << ErrorText(*lLoaded);
    // Both refused cases give the same message, whether the bad index is a table's or the active
    // one.
    if (lResult != 0) {
      EXPECT_EQ(ErrorText(*lLoaded), "Invalid LUT index in Photon Focus MV-D1024-28 tag");
      EXPECT_EQ(TableOf(*lLoaded, 1), lBefore);  // nothing of the tables is taken
      continue;
    }
    bool lNonVolatile = true;
    lLoaded->GetNonVolatileLUT(lNonVolatile);
    const TbPhotonFocusCamera::Table lTable = TableOf(*lLoaded, 1);
    // Three tables mark the first case; the other case that loads has one.
    if (lCase.mTables.size() == 3) {
      EXPECT_TRUE(lNonVolatile);
      EXPECT_EQ(TableOf(*lLoaded, 0)[0], 1);
      EXPECT_EQ(lTable[0], 2);  // the third "lut" is past the two the camera has
    } else {
      EXPECT_FALSE(lNonVolatile);  // no attribute is false
      // Entries 0 to 9 come from the file and hold 9; entry 10 is the first to keep the earlier
      // 0xEE.
      EXPECT_EQ(lTable[9], 9);
      EXPECT_EQ(lTable[10], 0xEE);
    }
  }
}

// The message carries the model's name, here the 80, although the element looked for is
// "Photon_Focus" for each model.
TEST_F(PhotonFocusSettingsTest, AMissingElementNamesTheModel) {
  auto lCamera = Open(80);
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "pf-empty-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0), 0u);
  ASSERT_EQ(lCamera->SaveToXML(lDocument), 0u);
  ASSERT_EQ(lDocument.GotoElement(TbString("camera")), 0u);
  ASSERT_EQ(lDocument.GotoElement(TbString("Photon_Focus")), 0u);
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  // One step is enough, as deleting the element left the cursor on "camera".
  lDocument.GotoParentElement();
  EXPECT_NE(lCamera->LoadFromXML(lDocument), 0u);
  EXPECT_EQ(ErrorText(*lCamera), "Inexistent Photon Focus MV-D1024-80 tag");
}

}  // namespace
