/*
 * Works out the size in pixels that each kind of control wants in the application's font.
 * FontUnits gives the base, an average character's width and the font's height, from which
 * MeasureControl converts dialog units and builds sizes that have no text to go by. For several
 * kinds a temporary Qt widget is filled with the control's text and asked for its hint. A
 * QApplication must exist, as font, style and widgets depend on it.
 */
#include "TbQtMetrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "MfcUi.h"
#include "TbQtText.h"

namespace tbqt {
namespace {

// Read afresh on each call, so a changed application font takes effect at once.
QFontMetrics Metrics() { return QFontMetrics(QApplication::font()); }

int TextWidth(const QString& aText) { return Metrics().horizontalAdvance(aText); }

// An edit's frame around aCharacters average characters.
QSize LineEditSize(int aCharacters) {
  QLineEdit lEdit;
  const QSize lHint = lEdit.sizeHint();
  // The hint less 17 widths of "x" is taken as the frame. A hint of 142 and an "x" of 7 leave 23;
  // ten characters averaging 6 then make 83. With aCharacters 0 the width is the frame alone.
  const int lFrame = lHint.width() - Metrics().horizontalAdvance(QLatin1Char('x')) * 17;
  return QSize(std::max(lFrame, 8) + Metrics().averageCharWidth() * aCharacters, lHint.height());
}

}  // namespace

// Both figures are at least 1, so sizes built from them do not collapse to nothing.
CSize FontUnits() {
  const QFontMetrics lMetrics = Metrics();
  return CSize(std::max(lMetrics.averageCharWidth(), 1), std::max(lMetrics.height(), 1));
}

CSize MeasureControl(const TbControlTemplate& aControl) {
  const CSize lUnits = FontUnits();
  QSize lSize;
  switch (aControl.mKind) {
    case TbControlKind::Static: {
      // The mask leaves only the static's type, so other style bits do not hide an icon. An icon's
      // size comes from the style, not from its text.
      if ((aControl.mStyle & SS_TYPEMASK) == SS_ICON) {
        const int lIcon = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        lSize = QSize(lIcon, lIcon);
        break;
      }
      // A wrapping text breaks its lines at its width, as the label shows it.
      const int lWrap = aControl.mWrapWidth * lUnits.cx / 4;
      // Four horizontal dialog units make one average character: a wrap width of 200 at 6 pixels a
      // character is 300 pixels. A width of 0 means no wrapping.
      const auto lMeasure = [](const std::string& aLine) { return TextWidth(FromModel(aLine)); };
      int lWidest = 0;
      int lCount = 0;
      for (const QString& lLine : LabelText(aControl.mText).split('\n')) {
        const std::string lText = lLine.toStdString();
        // Line breaks in the text are kept, and each line is wrapped by itself. Without wrapping,
        // an empty text still counts as one line and keeps its height.
        for (const std::string& lPart : lWrap > 0 ? TbWrapLines(lText, lWrap, lMeasure) : std::vector<std::string>{lText}) {
          lWidest = std::max(lWidest, lMeasure(lPart));
          ++lCount;
        }
      }
      lSize = QSize(lWidest, lUnits.cy * lCount);
      break;
    }
    case TbControlKind::GroupBox: {
      QGroupBox lBox(FromModel(aControl.mText));
      // Room for the title only: one line high, without the controls inside.
      lSize = QSize(lBox.minimumSizeHint().width() + lUnits.cx, lUnits.cy);
      break;
    }
    case TbControlKind::PushButton: {
      QPushButton lButton(FromModel(aControl.mText));
      // The floor set next is 75 pixels at an average character of 6, from 50 * 6 / 4.
      lSize = lButton.sizeHint();
      // Never narrower than the usual 50 dialog units.
      lSize.setWidth(std::max(lSize.width(), 50 * lUnits.cx / 4));
      break;
    }
    case TbControlKind::CheckBox: {
      QCheckBox lBox(FromModel(aControl.mText));
      lSize = lBox.sizeHint();
      break;
    }
    case TbControlKind::RadioButton: {
      QRadioButton lButton(FromModel(aControl.mText));
      lSize = lButton.sizeHint();
      break;
    }
    case TbControlKind::Edit:
      if ((aControl.mStyle & ES_MULTILINE) != 0) {
        lSize = QSize(LineEditSize(36).width(), lUnits.cy * 4 + 8);
      } else {
        lSize = LineEditSize((aControl.mStyle & ES_NUMBER) != 0 ? 10 : 16);
        if (!aControl.mFits.empty()) {
          // The frame, the sample text and one spare character; this can widen the field but not
          // narrow it.
          lSize.setWidth(std::max(lSize.width(), LineEditSize(0).width() + TextWidth(FromModel(aControl.mFits)) + lUnits.cx));
        }
      }
      break;
    case TbControlKind::IPAddress:
      lSize = QSize(LineEditSize(0).width() + TextWidth("255.255.255.255") + lUnits.cx, LineEditSize(1).height());
      break;
    case TbControlKind::ComboBox: {
      QComboBox lCombo;
      // CBS_DROPDOWNLIST contains the bit of CBS_DROPDOWN, so it serves as the mask; only the
      // plain drop-down can be typed into.
      lCombo.setEditable((aControl.mStyle & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
      for (const std::string& lItem : aControl.mItems) lCombo.addItem(FromModel(lItem));
      // Added as one more item, so that the hint below covers it too.
      if (!aControl.mFits.empty()) lCombo.addItem(FromModel(aControl.mFits));
      lCombo.setSizeAdjustPolicy(QComboBox::AdjustToContents);
      lSize = lCombo.sizeHint();
      lSize.setWidth(std::max(lSize.width(), LineEditSize(12).width()));
      break;
    }
    case TbControlKind::ListBox:
    case TbControlKind::ListView:
    case TbControlKind::TreeView: {
      int lLongest = 0;
      for (const std::string& lItem : aControl.mItems) lLongest = std::max(lLongest, TextWidth(FromModel(lItem)));
      // At least 44 characters wide and ten rows high: a font height of 16 gives (16 + 4) * 10 + 4
      // = 204.
      lSize = QSize(std::max(lLongest + 4 * lUnits.cx, 44 * lUnits.cx), (lUnits.cy + 4) * 10 + 4);
      break;
    }
    case TbControlKind::Spin:
      lSize = QSize(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2, LineEditSize(1).height());
      break;
    case TbControlKind::Slider:
      lSize = QSize(28 * lUnits.cx, lUnits.cy * 2);
      break;
    case TbControlKind::Progress:
      lSize = QSize(28 * lUnits.cx, lUnits.cy + 4);
      break;
    case TbControlKind::SizeGrip:
      lSize = QSize(lUnits.cy, lUnits.cy);
      break;
    case TbControlKind::Tab:
      lSize = QSize(TextWidth(LabelText(aControl.mText)) + 4 * lUnits.cx, lUnits.cy + 12);
      break;
    case TbControlKind::StatusBar:
      lSize = QSize(TextWidth(FromModel(aControl.mText)) + 2 * lUnits.cx, lUnits.cy + 8);
      break;
    case TbControlKind::Custom:
      lSize = QSize(48 * lUnits.cx, 18 * lUnits.cy);
      break;
    case TbControlKind::GroupBoxEnd:
      break;
  }
  return CSize(lSize.width(), lSize.height());
}

}  // namespace tbqt
