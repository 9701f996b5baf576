// Headless sizes of controls, estimated from the font units the way a dialog font measures:
// every character one average width, one line of text one line height.
#include "MfcUi.h"

#include <algorithm>

namespace {

constexpr int kIconSize = 32;  // icons in dialogs are 32 by 32 pixels

// Characters shown of a Windows text: "&&" is one ampersand, a single "&" marks the mnemonic;
// UTF-8 continuation bytes belong to the character before them.
int ShownCharacters(const std::string& aText) {
  int lCount = 0;
  for (size_t lAt = 0; lAt < aText.size(); ++lAt) {
    unsigned char lByte = static_cast<unsigned char>(aText[lAt]);
    if ((lByte & 0xC0) == 0x80) continue;
    if (lByte == '&') {
      if (lAt + 1 < aText.size() && aText[lAt + 1] == '&') {
        ++lAt;
        ++lCount;
      }
      continue;
    }
    ++lCount;
  }
  return lCount;
}

}  // namespace

std::vector<std::string> TbWrapLines(const std::string& aText, int aWidth,
                                     const std::function<int(const std::string&)>& aMeasure) {
  std::vector<std::string> lLines;
  std::string lLine;
  size_t lStart = 0;
  while (lStart <= aText.size()) {
    size_t lEnd = aText.find(' ', lStart);
    if (lEnd == std::string::npos) lEnd = aText.size();
    const std::string lWord = aText.substr(lStart, lEnd - lStart);
    const std::string lLonger = lLine.empty() ? lWord : lLine + " " + lWord;
    if (!lLine.empty() && aMeasure(lLonger) > aWidth) {
      lLines.push_back(lLine);
      lLine = lWord;
    } else {
      lLine = lLonger;
    }
    lStart = lEnd + 1;
  }
  lLines.push_back(lLine);
  return lLines;
}

CSize TbUiBackend::MeasureControl(const TbControlTemplate& aControl) {
  const CSize lUnits = GetFontUnits();
  const int lText = ShownCharacters(aControl.mText) * lUnits.cx;  // on one line
  const int lLine = lUnits.cy;
  int lLongest = 0;
  for (const std::string& lItem : aControl.mItems) lLongest = std::max(lLongest, ShownCharacters(lItem) * lUnits.cx);
  const int lFits = static_cast<int>(aControl.mFits.size()) * lUnits.cx;  // no mnemonics in field texts
  switch (aControl.mKind) {
    case TbControlKind::Static: {
      if ((aControl.mStyle & SS_TYPEMASK) == SS_ICON) return CSize(kIconSize, kIconSize);
      // Line by line: the widest, and one line height each; a wrapping text breaks its lines
      // at its width.
      const auto lMeasure = [&](const std::string& aLine) { return ShownCharacters(aLine) * lUnits.cx; };
      const int lWrap = aControl.mWrapWidth * lUnits.cx / 4;
      int lWidest = 0;
      int lLines = 0;
      size_t lStart = 0;
      while (lStart <= aControl.mText.size()) {
        size_t lEnd = aControl.mText.find('\n', lStart);
        if (lEnd == std::string::npos) lEnd = aControl.mText.size();
        const std::string lRow = aControl.mText.substr(lStart, lEnd - lStart);
        for (const std::string& lPart : lWrap > 0 ? TbWrapLines(lRow, lWrap, lMeasure) : std::vector<std::string>{lRow}) {
          lWidest = std::max(lWidest, lMeasure(lPart));
          ++lLines;
        }
        lStart = lEnd + 1;
      }
      return CSize(lWidest, lLine * lLines);
    }
    case TbControlKind::GroupBox:
      return CSize(lText + 2 * lUnits.cx, lLine);
    case TbControlKind::PushButton:
      return CSize(std::max(lText + 3 * lUnits.cx, 50 * lUnits.cx / 4), lLine * 7 / 4);
    case TbControlKind::CheckBox:
    case TbControlKind::RadioButton:
      return CSize(lText + 3 * lUnits.cx, lLine * 5 / 4);
    case TbControlKind::Edit:
      if ((aControl.mStyle & ES_MULTILINE) != 0) return CSize(30 * lUnits.cx, 4 * lLine + 6);
      return CSize(std::max(12 * lUnits.cx, lFits + 2 * lUnits.cx), lLine + 8);
    case TbControlKind::IPAddress:
      return CSize(17 * lUnits.cx, lLine + 8);
    case TbControlKind::ComboBox:
      return CSize(std::max({lLongest, lFits, 8 * lUnits.cx}) + 4 * lUnits.cx, lLine + 8);
    case TbControlKind::ListBox:
      return CSize(std::max(lLongest + 4 * lUnits.cx, 24 * lUnits.cx), 8 * lLine + 4);
    case TbControlKind::ListView:
    case TbControlKind::TreeView:
      return CSize(40 * lUnits.cx, 10 * lLine + 4);
    case TbControlKind::Spin:
      return CSize(2 * lUnits.cx + 4, lLine + 8);
    case TbControlKind::Slider:
      return CSize(24 * lUnits.cx, lLine * 2);
    case TbControlKind::Progress:
      return CSize(24 * lUnits.cx, lLine);
    case TbControlKind::SizeGrip:
      return CSize(lLine, lLine);
    case TbControlKind::Tab:
      return CSize(lText + 4 * lUnits.cx, lLine * 2);
    case TbControlKind::StatusBar:
      return CSize(lText + 2 * lUnits.cx, lLine + 6);
    case TbControlKind::Custom:
      return CSize(40 * lUnits.cx, 15 * lLine);
    case TbControlKind::GroupBoxEnd:
      break;
  }
  return CSize(0, 0);
}
