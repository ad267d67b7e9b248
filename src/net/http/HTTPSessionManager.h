#pragma once

#include "net/http/HTTPRequestSerializer.h"
#include "net/http/URLSessionManager.h"

#include <QUrl>
#include <QVariant>

namespace splitac::net {

// The session manager for HTTP requests: builds each request with its request serializer
// (resolved against an optional base URL), runs it as a data task and calls success or failure
// exactly once, on the completion queue (the main thread unless set). A typical call:
//
//   auto manager = HTTPSessionManager::manager();
//   manager->GET(url, {}, nullptr, [](const auto &, const QByteArray &body) { ... },
//                [](const auto &, const platform::Error &error) { ... });
//
// The manager may be dropped right after GET: it lives until its tasks have completed.
class HTTPSessionManager final : public URLSessionManager {
public:
    // (the task, the response object: the body unchanged with HTTPResponseSerializer)
    using Success = std::function<void(const Task &task, const QByteArray &responseObject)>;
    // (the task, or null when no task was made: the request could not be built or the session
    // was invalidated; the error: the transport's own, the response validation's, the request
    // serializer's or -999 "cancelled" for an invalidated session)
    using Failure = std::function<void(const Task &task, const platform::Error &error)>;
    using HeadSuccess = std::function<void(const Task &task)>;

    // A new manager without base URL and with the default session configuration.
    static std::shared_ptr<HTTPSessionManager> manager();
    static std::shared_ptr<HTTPSessionManager>
    create(const QUrl &baseURL = {},
           const std::optional<URLSessionConfiguration> &configuration = std::nullopt);

    // The base URL, its path ending in "/" when it has one.
    const QUrl &baseURL() const { return baseURL_; }
    std::shared_ptr<HTTPRequestSerializer> requestSerializer() const;
    void setRequestSerializer(const std::shared_ptr<HTTPRequestSerializer> &serializer);

    // Starts a GET and returns its task, or null when the request could not be built or the
    // session was invalidated (failure is then called with a null task). Success or failure is
    // called exactly once in every case. parameters: an invalid QVariant for none.
    Task GET(const QString &urlString, const QVariant &parameters,
             const ProgressBlock &downloadProgress, const Success &success, const Failure &failure);
    Task GET(const QString &urlString, const QVariant &parameters, const Success &success,
             const Failure &failure);
    Task HEAD(const QString &urlString, const QVariant &parameters, const HeadSuccess &success,
              const Failure &failure);
    Task POST(const QString &urlString, const QVariant &parameters,
              const ProgressBlock &uploadProgress, const Success &success, const Failure &failure);
    Task PUT(const QString &urlString, const QVariant &parameters, const Success &success,
             const Failure &failure);
    Task PATCH(const QString &urlString, const QVariant &parameters, const Success &success,
               const Failure &failure);
    Task DELETE(const QString &urlString, const QVariant &parameters, const Success &success,
                const Failure &failure);

    // Builds the request and its task without starting it.
    Task dataTaskWithHTTPMethod(const QString &method, const QString &urlString,
                                const QVariant &parameters, const ProgressBlock &uploadProgress,
                                const ProgressBlock &downloadProgress, const Success &success,
                                const Failure &failure);

private:
    friend class URLSessionManager;
    // dataTaskWithHTTPMethod, then starts the task: what every verb does.
    Task startedTask(const QString &method, const QString &urlString, const QVariant &parameters,
                     const ProgressBlock &uploadProgress, const ProgressBlock &downloadProgress,
                     const Success &success, const Failure &failure);
    HTTPSessionManager(const QUrl &baseURL,
                       const std::optional<URLSessionConfiguration> &configuration);

    QUrl baseURL_;
    std::shared_ptr<HTTPRequestSerializer> requestSerializer_;
};

} // namespace splitac::net
