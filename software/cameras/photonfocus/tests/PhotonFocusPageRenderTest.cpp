// The Photonfocus page drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "PhotonFocusTestSupport.h"
#include "TbLUTDialog.h"
#include "TbLUTText.h"

namespace {

TEST_F(PhotonFocusTest, PageIsDrawn) {
  auto lCamera = Open(28);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera->AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "photonfocus_mv_d1024");
}

}  // namespace

namespace {

// The Look-Up Table dialog with a table in its fixed-pitch edit.
TEST(PhotonFocusLUTDialogRenderTest, DialogIsDrawn) {
  // Selects this module's state first, since the dialog looks up its template as it is
  // constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbLUTDialog lDialog(nullptr);
  tbphotonfocus::TbLUTTable lTable{};
  // Steps up once every four entries, so entries 0 to 3 hold 0, entry 4 holds 1 and entry 1023
  // holds 255, the top of a byte.
  for (size_t lAt = 0; lAt < lTable.size(); ++lAt) lTable[lAt] = static_cast<UCHAR>(lAt / 4);
  lDialog.SetLUT(lTable.data());
  TbQtBackend lBackend;
  const std::string lPath = ::testing::TempDir() + "photonfocus_lut-" + std::to_string(getpid()) + ".png";
  bool lRendered = false;
  // Queued before DoModal blocks: the timer fires inside the modal loop, when the window exists,
  // and EndDialog is what lets DoModal return.
  QTimer::singleShot(0, [&] {
    lRendered = lBackend.Render(lDialog.m_hWnd, lPath);
    lDialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
  ASSERT_TRUE(lRendered) << lPath;
  ExpectDrawn(QImage(QString::fromStdString(lPath)), "photonfocus_lut");
}

}  // namespace
