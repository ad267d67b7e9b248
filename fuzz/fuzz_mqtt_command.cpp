// A command as it comes over MQTT: any topic under a valid prefix from the input and any payload.
// A topic taken names a safe unit id level and a safe field level, and is exactly the topic the
// agent builds for them; a field other than the four is refused with the payload; a payload taken
// is one of the accepted words or whole degrees, short, and asks for at least one setting, each
// within what a unit holds.
#include "FuzzSupport.h"

#include "agent/MqttCommand.h"
#include "agent/UnitTopics.h"
#include "modbus/Registers.h"

#include <cstdint>

using splitac::agent::MqttCommand;
using splitac::agent::UnitTopics;

namespace {

void check(bool holds, const char *what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    splitac::fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    // Mostly the default prefix; now and then one from the input.
    const uint8_t kind = in.byte();
    const QString prefix =
        kind < 0xE0 ? UnitTopics::DefaultPrefix : QString::fromUtf8(in.piece(40));
    const QString topic = QString::fromUtf8(in.piece());
    const QByteArray payload = in.rest();

    const UnitTopics topics(prefix);
    const auto parsed = topics.parseCommand(topic);
    if (parsed) {
        check(UnitTopics::isSafeLevel(parsed->unitId), "an unsafe unit id taken");
        // An unknown field is the payload parser's to refuse (and the bridge's to log).
        check(UnitTopics::isSafeLevel(parsed->field), "an unsafe field taken");
        check(topic == topics.command(parsed->unitId, parsed->field),
              "a taken topic is not the one the agent builds");
    }

    // Every field, and the topic's own when it had one, against the payload.
    QStringList fields = MqttCommand::fields();
    fields << (parsed ? parsed->field : topic);
    for (const QString &field : std::as_const(fields)) {
        QString why;
        const auto settings = MqttCommand::parse(field, payload, &why);
        if (!settings) {
            check(!why.isEmpty(), "a refusal without a reason");
            continue;
        }
        check(MqttCommand::fields().contains(field), "a payload taken for an unknown field");
        check(payload.size() <= MqttCommand::MaxPayloadBytes, "a long payload taken");
        check(settings->power || settings->mode || settings->temperature || settings->speed,
              "a payload taken that asks for nothing");
        if (settings->temperature)
            check(*settings->temperature >= splitac::modbus::temperature::Minimum &&
                      *settings->temperature <= splitac::modbus::temperature::Maximum,
                  "a set temperature outside what a unit holds");
        if (settings->mode)
            check(!MqttCommand::modeWord(*settings->mode).isEmpty(), "an unknown mode code");
        if (settings->speed)
            check(!MqttCommand::fanWord(*settings->speed).isEmpty(), "an unknown fan code");
    }
    return 0;
}
