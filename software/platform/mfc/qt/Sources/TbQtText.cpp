/*
 * Converts texts between the model's UTF-8 and Qt's strings, and strips mnemonic marks for labels.
 */
#include "TbQtText.h"

namespace tbqt {

QString FromModel(const std::string& aText) { return QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size())); }

std::string ToModel(const QString& aText) { return aText.toUtf8().toStdString(); }

QString LabelText(const std::string& aText) {
  std::string lShown;
  for (size_t lAt = 0; lAt < aText.size(); ++lAt) {
    // "&Save && exit" becomes "Save & exit"; a lone ampersand at the end is dropped.
    if (aText[lAt] == '&') {
      if (lAt + 1 < aText.size() && aText[lAt + 1] == '&') {
        lShown += '&';
        ++lAt;
      }
      continue;
    }
    lShown += aText[lAt];
  }
  return FromModel(lShown);
}

}  // namespace tbqt
