#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace splitac::control {

// How a command that the unit did not confirm as asked came to an end.
struct CommandEnd {
    enum class Reason {
        Expired,   // its lifetime ended before the unit confirmed it
        KeptOther, // the unit answered it with a value of its own (clamped, or kept what it had)
        NotTaken,  // written the most times allowed and still not held by the unit
    };
    QString order;
    Reason reason = Reason::Expired;
    // The register the command writes and what the unit was last read holding there (nothing
    // when this session has read nothing of it yet).
    quint16 registerAddress = 0;
    std::optional<quint16> held;

    bool operator==(const CommandEnd &other) const = default;
};

} // namespace splitac::control

Q_DECLARE_METATYPE(splitac::control::CommandEnd)
