/*
 * Fetches a short text over HTTP and decides whether the number in it equals the running build's.
 * checkForNewVersion passes the endpoint to fetchText and the body to parseVersionReply, and a
 * failure in either becomes its message. fetchText turns Qt's asynchronous request into a blocking
 * call: a local event loop runs until the reply finishes, while a timer and a size watch may abort
 * it early. Nothing is kept between calls.
 */
#include "net/version_fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <charconv>

#ifndef TOLVIK_HOME_PAGE
#define TOLVIK_HOME_PAGE ""
#endif

namespace tolvik {

namespace {

// A body of exactly 65536 bytes is accepted, one byte more is refused.
constexpr qint64 kMaxBody = 64 * 1024;

}  // namespace

std::string homePageAddress() {
    std::string address = TOLVIK_HOME_PAGE;
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

// Trims trailing slashes itself, so a base ending in "//" still gets a single one before the name.
std::string versionEndpoint(const std::string& homePage) {
    if (homePage.empty()) return {};
    std::string base = homePage;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/versionf";
}

Status fetchText(const std::string& url, std::string& body, int timeoutMs) {
    body.clear();
    if (!QCoreApplication::instance()) return Status::error("no application to run the request");
    // Strict parsing rejects a malformed address where the tolerant mode would try to repair it.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return Status::error("not a web address: " + url);

    QNetworkAccessManager manager;  // one client per request, released after it
    QNetworkRequest request(address);
    // Follow redirects only when they do not drop from https to http; certificate checks stay on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // This limit is for a transfer that stands still; a server that keeps sending a few bytes is
    // caught by `deadline` below.
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tolvik"));

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;  // the whole request, connection and TLS included
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLong = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which finishes the reply with an error of its own; the flag is what
        // lets the real reason be reported.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > kMaxBody && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // A reply that has already finished will not signal again, so entering the loop then would
    // leave nothing to end it.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    Status result;
    // Both flags are tested ahead of reply->error(), which after an abort would only say that the
    // operation was cancelled.
    if (timedOut) {
        result = Status::error("no answer from " + address.host().toStdString() + " within " +
                               std::to_string(timeoutMs / 1000) + " s");
    } else if (tooLong) {
        result = Status::error("the answer is too long");
    } else if (reply->error() != QNetworkReply::NoError) {
        result = Status::error(reply->errorString().toStdString());
    } else {
        // The code is 0 when the reply carries no HTTP status, and that is let through; 204
        // passes, 304 is refused.
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code != 0 && (code < 200 || code > 299)) {
            result = Status::error("the server answered " + std::to_string(code));
        } else {
            // Asking for one byte over the limit tells a body that just fits from one that is too
            // long, in case the progress handler did not catch it.
            const QByteArray data = reply->read(kMaxBody + 1);
            if (data.size() > kMaxBody)
                result = Status::error("the answer is too long");
            else
                body.assign(data.constData(), static_cast<size_t>(data.size()));
        }
    }
    delete reply;
    return result;
}

Status parseVersionReply(const std::string& body, int64_t& version) {
    // Bytes up to the space character are trimmed from both ends; the unsigned comparison keeps
    // bytes of 0x80 and above from counting as negative and being trimmed too.
    size_t b = 0, e = body.size();
    while (b < e && static_cast<unsigned char>(body[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(body[e - 1]) <= ' ') --e;
    const char* first = body.data() + b;
    const char* last = body.data() + e;
    // from_chars stops at the first character that does not fit, so the end is compared as well:
    // "42\n" gives 42 after trimming, "4.2" stops at the dot and fails. Too large a number fails
    // through `ec`, and a leading minus is accepted.
    auto [ptr, ec] = std::from_chars(first, last, version);
    if (first == last || ec != std::errc() || ptr != last) {
        std::string shown = body.substr(b, std::min<size_t>(e - b, 40));
        return Status::error("not a version number: \"" + shown + "\"");
    }
    return Status::success();
}

}  // namespace tolvik

namespace tolvik {

VersionCheck checkForNewVersion(const std::string& endpoint, int32_t currentVersion, std::string& versionWeb,
                                int timeoutMs) {
    versionWeb.clear();
    // Starts as Failed, so the early returns for errors set only the message.
    VersionCheck out;
    std::string body;
    if (Status st = fetchText(endpoint, body, timeoutMs); !st) {
        out.message = st.message;
        return out;
    }
    // Only a body of no bytes counts as empty; a lone line feed goes on to the parser and ends as
    // Failed.
    if (body.empty()) {
        out.outcome = VersionCheck::Outcome::Empty;
        return out;
    }
    int64_t latest = 0;
    if (Status st = parseVersionReply(body, latest); !st) {
        out.message = st.message;
        return out;
    }
    // Keeps the body as received, including any line feed around the number.
    versionWeb = body;
    // Any difference gives Old, even a lower number: a reply of 41 to build 42 does too.
    out.outcome = latest == currentVersion ? VersionCheck::Outcome::Latest : VersionCheck::Outcome::Old;
    return out;
}

}  // namespace tolvik
