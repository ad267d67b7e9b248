#pragma once

#include "net/http/ChecksumEndpoint.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace splitac::app {

// What the command line asks of this run.
struct LaunchOptions {
    bool demo = false;      // in-process simulated units, a separate config folder
    QString configDir;      // where the device list lives; empty = the user's config folder
    QString screenshotPath; // save a picture of the window there and quit
    QString tourDir;        // with demo: run the scripted tour, its pictures and transcript there
    net::ChecksumEndpoint checksumService; // where checksums (and the network probe) are asked
    bool checksumServiceGiven = false;     // --checksum-service was on the command line
    QString language;                      // "zh" or "en" when --lang was given
    QString version;                       // set when --version was asked for: print it and stop
    QString help;                          // set when --help was asked for: print it and stop
    QString error;                         // set when the command line could not be understood

    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace splitac::app
