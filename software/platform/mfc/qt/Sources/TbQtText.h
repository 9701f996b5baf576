// Texts between the model and Qt: the model keeps UTF-8 as it was given, Qt decodes it here
// and nowhere else.
#pragma once

#include <QString>
#include <string>

namespace tbqt {

QString FromModel(const std::string& aText);
std::string ToModel(const QString& aText);
// Windows text as a label shows it: "&&" is an ampersand, a single "&" marks the mnemonic.
QString LabelText(const std::string& aText);

}  // namespace tbqt
