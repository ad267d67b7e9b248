/*
 * Adds HTTP verbs on top of URLSessionManager. Each verb method hands its method name and
 * callbacks to startedTask, which builds a data task with dataTaskWithHTTPMethod and resumes it.
 * That method resolves the URL text against the normalized base URL and has the request serializer
 * build the request. It then wraps the caller's success and failure callbacks in one completion
 * handler that passes the task along. A serialization failure creates no task; the failure
 * callback is posted to the completion queue instead.
 */
#include "net/http/HTTPSessionManager.h"

namespace splitac::net {

using platform::Error;

namespace {

QUrl normalizedBaseURL(const QUrl &url) {
    QUrl normalized = url;
    if (!normalized.path().isEmpty() && !normalized.path().endsWith(u'/'))
        normalized.setPath(normalized.path() + u'/');
    return normalized;
}

} // namespace

std::shared_ptr<HTTPSessionManager> HTTPSessionManager::manager() {
    return create();
}

std::shared_ptr<HTTPSessionManager>
HTTPSessionManager::create(const QUrl &baseURL,
                           const std::optional<URLSessionConfiguration> &configuration) {
    return make<HTTPSessionManager>(baseURL, configuration);
}

HTTPSessionManager::HTTPSessionManager(const QUrl &baseURL,
                                       const std::optional<URLSessionConfiguration> &configuration)
    : URLSessionManager(configuration)
    , baseURL_(normalizedBaseURL(baseURL))
    , requestSerializer_(HTTPRequestSerializer::serializer()) {}

std::shared_ptr<HTTPRequestSerializer> HTTPSessionManager::requestSerializer() const {
    return requestSerializer_;
}

void HTTPSessionManager::setRequestSerializer(
    const std::shared_ptr<HTTPRequestSerializer> &serializer) {
    // A null serializer is ignored, and the constructor sets one, so requestSerializer_ is never
    // null.
    if (serializer)
        requestSerializer_ = serializer;
}

HTTPSessionManager::Task HTTPSessionManager::GET(const QString &urlString,
                                                 const QVariant &parameters,
                                                 const ProgressBlock &downloadProgress,
                                                 const Success &success, const Failure &failure) {
    return startedTask(QStringLiteral("GET"), urlString, parameters, nullptr, downloadProgress,
                       success, failure);
}

HTTPSessionManager::Task HTTPSessionManager::GET(const QString &urlString,
                                                 const QVariant &parameters, const Success &success,
                                                 const Failure &failure) {
    // Forwards with no download progress handler.
    return GET(urlString, parameters, nullptr, success, failure);
}

HTTPSessionManager::Task HTTPSessionManager::HEAD(const QString &urlString,
                                                  const QVariant &parameters,
                                                  const HeadSuccess &success,
                                                  const Failure &failure) {
    Success onSuccess;
    // HEAD success callbacks get only the task, and the body is dropped; a null callback stays
    // null, so startedTask sees none.
    if (success)
        onSuccess = [success](const Task &task, const QByteArray &) { success(task); };
    return startedTask(QStringLiteral("HEAD"), urlString, parameters, nullptr, nullptr, onSuccess,
                       failure);
}

HTTPSessionManager::Task HTTPSessionManager::POST(const QString &urlString,
                                                  const QVariant &parameters,
                                                  const ProgressBlock &uploadProgress,
                                                  const Success &success, const Failure &failure) {
    // POST passes its progress handler as upload progress, while GET reports download progress.
    return startedTask(QStringLiteral("POST"), urlString, parameters, uploadProgress, nullptr,
                       success, failure);
}

HTTPSessionManager::Task HTTPSessionManager::PUT(const QString &urlString,
                                                 const QVariant &parameters, const Success &success,
                                                 const Failure &failure) {
    return startedTask(QStringLiteral("PUT"), urlString, parameters, nullptr, nullptr, success,
                       failure);
}

HTTPSessionManager::Task HTTPSessionManager::PATCH(const QString &urlString,
                                                   const QVariant &parameters,
                                                   const Success &success, const Failure &failure) {
    return startedTask(QStringLiteral("PATCH"), urlString, parameters, nullptr, nullptr, success,
                       failure);
}

HTTPSessionManager::Task HTTPSessionManager::DELETE(const QString &urlString,
                                                    const QVariant &parameters,
                                                    const Success &success,
                                                    const Failure &failure) {
    return startedTask(QStringLiteral("DELETE"), urlString, parameters, nullptr, nullptr, success,
                       failure);
}

HTTPSessionManager::Task
HTTPSessionManager::startedTask(const QString &method, const QString &urlString,
                                const QVariant &parameters, const ProgressBlock &uploadProgress,
                                const ProgressBlock &downloadProgress, const Success &success,
                                const Failure &failure) {
    Task task = dataTaskWithHTTPMethod(method, urlString, parameters, uploadProgress,
                                       downloadProgress, success, failure);
    // A null task, as after a serialization failure, is returned without resuming; its failure
    // callback is already queued.
    if (task)
        task->resume();
    return task;
}

HTTPSessionManager::Task HTTPSessionManager::dataTaskWithHTTPMethod(
    const QString &method, const QString &urlString, const QVariant &parameters,
    const ProgressBlock &uploadProgress, const ProgressBlock &downloadProgress,
    const Success &success, const Failure &failure) {
    // Without a base URL the text goes on exactly as given.
    const QString resolved =
        baseURL_.isEmpty()
            ? urlString
            : baseURL_.resolved(QUrl(urlString, QUrl::StrictMode)).toString(QUrl::FullyEncoded);

    Error serializationError;
    const std::optional<url_session::URLRequest> request =
        requestSerializer_->requestWithMethod(method, resolved, parameters, &serializationError);
    // Only a custom query function's error makes the serializer return no request.
    if (!request) {
        if (failure) {
            // The failure is posted asynchronously, on the completion queue or on the main queue
            // when none is set, within the completion group. It therefore runs after this method
            // returns, and it receives a null task.
            completionQueue()
                .value_or(dispatch::DispatchQueue::main())
                .async(*completionGroup(),
                       [failure, serializationError] { failure(nullptr, serializationError); });
        }
        return nullptr;
    }

    // The handler refers to its own task; the task is set once created, before it can start.
    // Without a task (an invalidated session) the handler may already be running on the
    // completion queue, so the slot stays untouched and the handler passes a null task.
    auto taskSlot = std::make_shared<Task>();
    Task task = dataTaskWithRequest(
        *request, uploadProgress, downloadProgress,
        [taskSlot, success, failure](const std::optional<url_session::URLResponse> &,
                                     const QByteArray &responseObject, const Error &error) {
            // Moving the task out empties the shared slot, so once the handler has run, the slot
            // no longer holds the task the handler belongs to.
            const Task own = std::move(*taskSlot);
            // A non-null error selects failure even when a response object exists; the response
            // itself is never passed on.
            if (!error.isNull()) {
                if (failure)
                    failure(own, error);
            } else if (success) {
                success(own, responseObject);
            }
        });
    if (task)
        *taskSlot = task;
    return task;
}

} // namespace splitac::net
