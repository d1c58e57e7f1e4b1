// The version check's network side: one GET of the home page's "/versionf" through Qt Network, with
// certificate checks on and a bounded total time. Returns the reply body or a readable failure.
#pragma once
#include <string>

#include "core/result.h"

namespace tolvik {

// The home page address set at build time (TOLVIK_HOME_PAGE), without a trailing "/"; empty when the
// build names none: the version check then fails with a reason and the links are hidden.
std::string homePageAddress();

// Home page address + "/versionf"; empty when the address is empty.
std::string versionEndpoint(const std::string& homePage);

inline constexpr int kVersionFetchTimeoutMs = 15000;

// GETs `url` (http or https only; certificates verified, redirects followed within the same scheme
// or to https) and returns the body as text in `body`. Waits in a local event loop, so a window stays
// painted, for at most `timeoutMs`. Any failure (bad address, no answer in time, TLS error, a status
// other than success, a body over 64 KiB) is an error whose message says why. Needs a
// QCoreApplication.
Status fetchText(const std::string& url, std::string& body, int timeoutMs = kVersionFetchTimeoutMs);

// The reply of the version endpoint as a version number: the body trimmed must be a whole decimal
// number; anything else is an error "not a version number: ...".
Status parseVersionReply(const std::string& body, int64_t& version);

}  // namespace tolvik

namespace tolvik {

// What one version check found: the reply equals this build's number (Latest) or not (Old); an empty
// reply shows nothing (Empty); a failed request or a reply that is not a number is Failed.
struct VersionCheck {
    enum class Outcome { Latest, Old, Empty, Failed };
    Outcome outcome = Outcome::Failed;
    std::string message;  // for Failed: why
};

// The version check: TolvikVersionWeb := empty, GET `endpoint`, TolvikVersionWeb := the reply body
// (left empty when the request failed or the body is not a number), compared with TolvikVersion.
VersionCheck checkForNewVersion(const std::string& endpoint, int32_t currentVersion, std::string& versionWeb,
                                int timeoutMs = kVersionFetchTimeoutMs);

}  // namespace tolvik
