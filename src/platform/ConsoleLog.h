#pragma once

#include <QString>

namespace splitac::platform {

// The console log: free-form lines with a time stamp, written through Qt's message handler.
class ConsoleLog final {
public:
    ConsoleLog() = delete;
    // Sets the time-stamped message pattern for the whole process; call once at start-up.
    static void install();
    // Writes one line, as given (no quoting).
    static void log(const QString &line);
};

} // namespace splitac::platform
