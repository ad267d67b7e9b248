/*
 * Builds the test record stored on the very first run; its state, mode and temperature fields keep
 * Device's zero defaults.
 */
#include "registry/DeviceList.h"

namespace splitac::registry {

std::shared_ptr<Device> makeSeedDevice() {
    auto seed = std::make_shared<Device>();
    seed->setDeviceName(QStringLiteral("测试test"));
    seed->setIp(QStringLiteral("192.168.1.200"));
    seed->setPort(9094);
    seed->setEUI(QStringLiteral("0006F000A973010"));
    seed->setStation(QStringLiteral("01"));
    return seed;
}

} // namespace splitac::registry
