#pragma once

namespace splitac::mqtt {

// libmosquitto's own process-wide set-up (mosquitto_lib_init), done once before the first
// client is made and undone when the process ends. Every MqttConnection asks for it; nothing else
// calls the library's init or cleanup.
class MosquittoLibrary final {
public:
    MosquittoLibrary() = delete;

    // Initialises the library the first time it is called (thread-safe); later calls do nothing.
    static void ensureInitialised();
};

} // namespace splitac::mqtt
