#pragma once

#include <QCoreApplication>
#include <QString>

namespace splitac::control {

// The words a person reads for a unit's writable settings and their values ("模式", "制冷"),
// for messages about a command; the words are those of the panel's own labels and buttons.
class SettingText final {
    Q_DECLARE_TR_FUNCTIONS(SettingText)
public:
    SettingText() = delete;

    // "电源", "模式", "风速", "设定温度"; the register in hexadecimal for any other.
    static QString settingName(quint16 registerAddress);
    // "开机", "制冷", "低风速", "24˚C"; the number for a value without a word.
    static QString valueText(quint16 registerAddress, quint16 value);
};

} // namespace splitac::control
