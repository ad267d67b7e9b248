/*
 * Serves CRC-16 checksums of hex-encoded bytes over HTTP on one fixed path. answerRequest checks
 * the path and method and delegates to answerCrcQuery, which validates the crc query value and
 * formats the checksum. ChecksumService owns the HTTP server: start turns its own options into
 * server options, binds, and records the server and port only on success. stop, also called from
 * the destructor, tears it down.
 */
#include "checksum/ChecksumService.h"

#include "checksum/HttpServer.h"
#include "checksum/RequestHead.h"
#include "modbus/Crc16.h"
#include "modbus/HexText.h"

namespace splitac::tools::checksum {

ChecksumAnswer answerCrcQuery(const std::optional<std::string> &value) {
    if (!value)
        return {400, "missing query value crc\n"};
    // An odd digit count is rejected before decoding, so a half byte never reaches the decoder.
    if (value->size() % 2 != 0)
        return {400, "crc needs an even number of hexadecimal digits\n"};
    const auto bytes = modbus::dataWithHexString(QByteArrayView(*value));
    if (!bytes)
        return {400, "crc is not hexadecimal\n"};
    return {200, modbus::crc16FrameText(modbus::crc16(*bytes)).toStdString()};
}

ChecksumAnswer answerRequest(const RequestHead &request) {
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    const std::string_view rawPath = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // The path is percent-decoded only if it contains '%', so a plain path is compared as it is.
    const bool pathMatches = rawPath.find('%') == std::string_view::npos
                                 ? rawPath == ChecksumService::Path
                                 : decodePercent(rawPath, false) == ChecksumService::Path;
    // Any other method also gets 404 rather than a method-specific status.
    if (!pathMatches || (request.method != "GET" && request.method != "HEAD"))
        return {404, "not found\n"};
    return answerCrcQuery(queryValue(query, "crc"));
}

ChecksumService::ChecksumService()
    : ChecksumService(Options{}) {}

ChecksumService::ChecksumService(Options options)
    : options_(options) {}

ChecksumService::~ChecksumService() {
    stop();
}

quint16 ChecksumService::start(const QString &host, quint16 port, platform::Error *error) {
    // A second start is refused with AlreadyRunning, and the running server is left untouched.
    if (server_) {
        if (error)
            *error =
                platform::Error::make(ErrorDomain, AlreadyRunning,
                                      QStringLiteral("The checksum service is already running."));
        return 0;
    }
    HttpServer::Options options;
    options.threads = std::max(1, options_.threads);
    // Values below the minimum are raised: a header timeout of 0 becomes 1000 ms, and a negative
    // keep-alive becomes 0 ms.
    options.headerTimeoutMs = std::max(1, options_.headerTimeoutSeconds) * 1000;
    options.keepAliveTimeoutMs = std::max(0, options_.keepAliveTimeoutSeconds) * 1000;
    options.keepAliveMaxCount = std::max(1, options_.keepAliveMaxCount);
    options.maxBodyBytes = options_.maxBodyBytes;
    options.limits.maxLineBytes = options_.maxHeaderLineBytes;
    options.limits.maxHeadBytes = options_.maxHeaderBytes;
    options.limits.maxHeaderCount = options_.maxHeaderCount;
    auto server = std::make_unique<HttpServer>(
        options, ChecksumAnswer::ContentType, [](const RequestHead &request) {
            ChecksumAnswer answer = answerRequest(request);
            return HttpServer::Reply{answer.status, std::move(answer.body)};
        });
    std::string errorText;
    const std::uint16_t bound = server->start(host.toStdString(), port, &errorText);
    // A bound port of 0 means listening failed; errorText carries the reason.
    if (bound == 0) {
        if (error)
            *error = platform::Error::make(ErrorDomain, ListenFailed,
                                           QStringLiteral("Could not listen on %1 port %2: %3.")
                                               .arg(host)
                                               .arg(port)
                                               .arg(QString::fromStdString(errorText)));
        return 0;
    }
    // The server is kept only after a successful bind, so isRunning stays false when start fails.
    server_ = std::move(server);
    port_ = bound;
    return bound;
}

void ChecksumService::stop() {
    // Returns early when nothing is running, so repeated stop calls and the destructor's call are
    // harmless.
    if (!server_)
        return;
    server_->stop();
    server_.reset();
    port_ = 0;
}

bool ChecksumService::isRunning() const {
    return server_ != nullptr;
}

} // namespace splitac::tools::checksum
