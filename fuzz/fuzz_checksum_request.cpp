// The checksum service's whole request path without a socket: the bytes a client sends, in
// input-chosen pieces, go through the connection's request stream with the service's own
// handler, under limits chosen by the input (small ones, so they are reached, or the service's
// own), the client reading its answers or not. What comes back is exactly one well-formed answer
// per request handed to the service, in order, each the service's answer to that request (the
// CRC-16 of the bytes asked for, its range, no body for HEAD), then at most one refusal; nothing
// follows an answer that closes the connection, and the stream never holds more than its bounds.
#include "FuzzSupport.h"

#include "checksum/ByteRange.h"
#include "checksum/ChecksumService.h"
#include "checksum/HttpServer.h"
#include "checksum/RequestStream.h"

#include <string>
#include <string_view>
#include <vector>

using namespace splitac::tools::checksum;

namespace {

// The Modbus CRC-16 of bytes as the service writes it: four upper-case hex digits, low byte
// first.
std::string crcText(std::string_view bytes) {
    uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    static const char digits[] = "0123456789ABCDEF";
    const uint8_t low = crc & 0xFF;
    const uint8_t high = crc >> 8;
    return {digits[low >> 4], digits[low & 15], digits[high >> 4], digits[high & 15]};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes one answer from the front of `out`: its status, header block, body (none for HEAD).
struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

bool takeAnswer(std::string_view &out, bool headOnly, Answer *answer) {
    const size_t end = out.find("\r\n\r\n");
    if (end == std::string_view::npos || !out.starts_with("HTTP/1.1 ") || end < 12)
        return false;
    answer->head = std::string(out.substr(0, end + 2));
    answer->status = std::atoi(answer->head.c_str() + 9);
    const size_t at = answer->head.find("\r\nContent-Length: ");
    if (at == std::string::npos)
        return false;
    const size_t length = std::strtoul(answer->head.c_str() + at + 18, nullptr, 10);
    out.remove_prefix(end + 4);
    if (headOnly)
        return true;
    if (out.size() < length)
        return false;
    answer->body = std::string(out.substr(0, length));
    out.remove_prefix(length);
    return true;
}

bool headSays(const Answer &answer, std::string_view field) {
    return answer.head.find(std::string("\r\n") + std::string(field) + "\r\n") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    splitac::fuzz::Reader in(data, size);
    HttpServer::Options options; // the service's own limits unless the input picks small ones
    const uint8_t limits = in.byte();
    if (limits < 0xC0) {
        options.limits.maxLineBytes = 8 + limits % 64;
        options.limits.maxHeadBytes = options.limits.maxLineBytes * (1 + in.byte() % 4);
        options.limits.maxHeaderCount = in.byte() % 6;
        options.maxBodyBytes = in.byte() % 32;
    }
    options.keepAliveMaxCount = in.byte() % 2 ? 100 : in.byte() % 4 + 1;
    const bool clientReads = in.byte() % 8 != 0;

    // Every request the service answered, as it was handed to it, in order.
    std::vector<RequestHead> handed;
    const HttpServer::Handler handler = [&handed](const RequestHead &request) {
        handed.push_back(request);
        ChecksumAnswer answer = answerRequest(request);
        return HttpServer::Reply{answer.status, std::move(answer.body)};
    };
    RequestStream stream(options, ChecksumAnswer::ContentType, handler);

    // As the server's loop reads: whole pieces, while the input held is under its bound.
    const size_t bound = options.limits.maxHeadBytes + 16 * 1024;
    std::string received;
    const RequestStream::Clock::time_point now{};
    while (!in.atEnd()) {
        const QByteArray piece = in.piece(255);
        if (!stream.closeAfterReply && stream.in.size() < bound)
            stream.in.append(piece.constData(), size_t(piece.size()));
        stream.serve(now, false);
        FUZZ_CHECK(stream.bodyLeft <= options.maxBodyBytes);
        FUZZ_CHECK(stream.in.size() < bound + 255);
        FUZZ_CHECK(!stream.closeAfterReply || stream.in.empty());
        if (clientReads) {
            received += stream.out.substr(stream.outSent);
            stream.out.clear();
            stream.outSent = 0;
        } else {
            // Unread answers stop the stream from answering more, within a bound.
            FUZZ_CHECK(stream.pendingOutput() <=
                       RequestStream::MaxPendingOutput + 2 * options.limits.maxHeadBytes + 4096);
        }
    }
    if (!clientReads)
        received = stream.out;

    std::string_view out = received;
    for (size_t i = 0; i < handed.size(); ++i) {
        const RequestHead &request = handed[i];
        Answer answer;
        FUZZ_CHECK(takeAnswer(out, request.method == "HEAD", &answer));
        FUZZ_CHECK(headSays(answer, "Content-Type: text/plain"));
        // What the service answers to the request, and its range.
        const ChecksumAnswer expected = answerRequest(request);
        std::string body = expected.body;
        int status = expected.status;
        if (status == 200 && request.method == "GET" && request.range && !request.hasIfRange) {
            const ByteRange range = ByteRange::choose(*request.range, body.size());
            if (range.kind == ByteRange::Kind::Part) {
                status = 206;
                FUZZ_CHECK(headSays(answer, "Content-Range: bytes " + std::to_string(range.first) +
                                                '-' + std::to_string(range.last) + '/' +
                                                std::to_string(body.size())));
                body = body.substr(range.first, range.last - range.first + 1);
            } else if (range.kind == ByteRange::Kind::Unsatisfiable) {
                status = 416;
                body = "range not satisfiable\n";
            }
        }
        FUZZ_CHECK(answer.status == status);
        FUZZ_CHECK(headSays(answer, "Content-Length: " + std::to_string(body.size())));
        if (request.method != "HEAD")
            FUZZ_CHECK(answer.body == body);
        if (expected.status == 200) {
            // A checksum, and the right one, of the bytes the hex digits spell.
            const std::string value = expected.body;
            FUZZ_CHECK(value.size() == 4);
            const std::string_view target = request.target;
            const size_t question = target.find('?');
            FUZZ_CHECK(question != std::string_view::npos);
            const std::optional<std::string> hex = queryValue(target.substr(question + 1), "crc");
            FUZZ_CHECK(hex && hex->size() % 2 == 0);
            std::string bytes;
            for (size_t k = 0; k < hex->size(); k += 2) {
                const int high = hexValue((*hex)[k]);
                const int low = hexValue((*hex)[k + 1]);
                FUZZ_CHECK(high >= 0 && low >= 0);
                bytes += char(high * 16 + low);
            }
            FUZZ_CHECK(value == crcText(bytes));
        }
        if (headSays(answer, "Connection: close")) {
            FUZZ_CHECK(i + 1 == handed.size() && out.empty());
            return 0;
        }
        FUZZ_CHECK(request.keepAlive);
    }
    // At most a refusal after the answers, which closes the connection.
    if (!out.empty()) {
        Answer refusal;
        FUZZ_CHECK(takeAnswer(out, false, &refusal));
        FUZZ_CHECK(refusal.status == 400 || refusal.status == 411 || refusal.status == 413 ||
                   refusal.status == 414 || refusal.status == 431 || refusal.status == 505);
        FUZZ_CHECK(headSays(refusal, "Connection: close"));
        FUZZ_CHECK(out.empty());
        FUZZ_CHECK(stream.closeAfterReply);
    }
    return 0;
}
