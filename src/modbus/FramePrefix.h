#pragma once

#include <QByteArray>
#include <QString>

// The three bytes FD 11 08 that open every frame to a gateway, ahead of the unit's EUI and the
// Modbus request.
namespace splitac::modbus {

QByteArray framePrefix();
// The prefix as frame text: "FD1108".
QString framePrefixText();

} // namespace splitac::modbus
