#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace splitac::registry {
class Device;
}

namespace splitac::control {

// What one reply of a unit means for its record and for the screen that shows it. The decoder
// writes the record; the screen (or a command-line controller) acts on the rest.
struct ReplyEffects {
    enum class Kind {
        StateAnswer,       // function 03
        MeasurementAnswer, // function 04
        WriteEcho,         // function 06
        Unrecognised       // any other function: the connection is to be closed
    };
    Kind kind = Kind::Unrecognised;
    // The reply as lower-case hexadecimal text.
    QString text;

    // The unit is on (true) or off (false): show that look. Unset: the look stays.
    std::optional<bool> showPower;
    // Colour the mode buttons for this mode code (only set for a code that has a button, or for
    // the code a state answer brought).
    std::optional<int> modeButtons;
    // The fan-speed label's new text.
    std::optional<QString> speedText;
    // The set-temperature label's new text.
    std::optional<QString> temperatureText;
    // A temperature echo: the picker closes.
    bool closePicker = false;
    // A measurement answer: the list holding the record is to be stored.
    bool storeList = false;

    // True for a reply of function 03, 04 or 06.
    bool recognised() const { return kind != Kind::Unrecognised; }
};

// Turns one whole reply into the record's new values and the screen's effects. Pure: no socket,
// no widget. A state answer shorter than its registers changes nothing; a register echo for a
// register the panel does not write changes nothing.
class ReplyDecoder final {
public:
    ReplyDecoder() = delete;

    // The bytes as lower-case hexadecimal text, two digits per byte.
    static QString replyText(const QByteArray &bytes);

    // The text shown for a fan speed (0 automatic, 1 medium, 2 low, 3 high); nothing otherwise.
    static std::optional<QString> speedText(qint64 speed);
    // "%d˚C" of a temperature.
    static QString temperatureText(qint64 degrees);

    static ReplyEffects apply(const QByteArray &reply, registry::Device &device);
};

} // namespace splitac::control
