/*
 * Downloads one address over HTTPS and passes the body to a sink in chunks. fetch follows
 * redirects itself, one request per hop, so that each new address goes through is_https before it
 * is used. During a request curl calls on_body, which finds its limits, counters and sink in the
 * hop's Transfer and leaves its reason there when it stops the transfer. The sink may have
 * received chunks before a failure, so what it stored counts only once fetch succeeds.
 */
#include "update/fetch.hpp"

#include <memory>

#include "update/curl_library.hpp"

namespace qv::update {

namespace {

struct CurlDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

bool is_https(const std::string& url) {
    return url.size() > 8 && (url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0);
}

struct Transfer {
    const CurlLibrary* curl = nullptr;
    CURL* handle = nullptr;
    const FetchOptions* options = nullptr;
    const std::function<bool(std::span<const std::uint8_t>)>* sink = nullptr;
    std::uint64_t received = 0;
    std::uint64_t discarded = 0;
    std::string failure;
};

long status_of(const CurlLibrary& curl, CURL* handle) {
    long status = 0;
    curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Any answer other than length makes curl abort the transfer with an error code of its own;
// curl_failure then prefers the text left in failure.
size_t on_body(char* data, size_t size, size_t count, void* raw) {
    auto* t = static_cast<Transfer*>(raw);
    const size_t length = size * count;
    if (status_of(*t->curl, t->handle) != 200) {
        // The body of a redirect or an error page: not ours, but bounded all the same.
        t->discarded += length;
        // 64u << 10 is 65536: a discarded body of exactly that many bytes passes, and one more
        // byte stops the transfer.
        if (t->discarded > (64u << 10)) return t->failure = "the server's answer is too long", 0;
        return length;
    }
    const std::uint64_t limit = t->options->limits.max_bytes;
    // Checked before the sink sees the chunk, so the sink never gets more than the limit: with 90
    // bytes received and a limit of 100, a chunk of 16 is refused whole. This also covers a body
    // whose size was not announced. With max_bytes left at 0, any body data is refused.
    if (t->received + length > limit) {
        t->failure = "the server sent more than the " + std::to_string(limit) + " bytes allowed";
        return 0;
    }
    t->received += length;
    if (!(*t->sink)(std::span(reinterpret_cast<const std::uint8_t*>(data), length))) {
        if (t->failure.empty()) t->failure = "the download could not be kept";
        return 0;
    }
    if (t->options->progress) {
        // The value stays negative when the server declared no length, and progress then gets no
        // total.
        curl_off_t declared = -1;
        t->curl->easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        t->options->progress(
            t->received, declared >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(declared))
                                       : std::nullopt);
    }
    return length;
}

std::string curl_failure(CURLcode code, const Transfer& t, const char* detail, const std::string& url) {
    if (!t.failure.empty()) return t.failure;
    // The error buffer holds the particulars of this transfer and may be empty; curl's general
    // text for the code stands in then.
    const std::string why = detail[0] != '\0' ? detail : t.curl->easy_strerror(code);
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        return "the server's certificate for " + url + " could not be trusted (" + why + ")";
    case CURLE_FILESIZE_EXCEEDED:
        return "the server announced more than the " + std::to_string(t.options->limits.max_bytes) +
               " bytes allowed";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return "the download broke off after " + std::to_string(t.received) + " bytes (" + why + ")";
    case CURLE_OPERATION_TIMEDOUT: return "the server took too long (" + why + ")";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return "the update server could not be reached (" + why + ")";
    default: return "the download failed (" + why + ")";
    }
}

}  // namespace

std::expected<void, std::string> fetch(const std::string& first_url, const FetchOptions& options,
                                       const std::function<bool(std::span<const std::uint8_t>)>& sink) {
    auto library = curl_library();
    if (!library) return std::unexpected(library.error());
    const CurlLibrary& curl = **library;
    std::string url = first_url;
    // The first request is hop 0, so a limit of 5 allows 6 requests, and a redirect from the sixth
    // ends the loop with the error at the bottom.
    for (int hop = 0; hop <= options.limits.max_redirects; ++hop) {
        if (!is_https(url)) return std::unexpected("refused the address " + url + ", which is not HTTPS");
        CurlHandle handle(curl.easy_init(), CurlDeleter{&curl});
        if (!handle) return std::unexpected("the download could not start");
        CURL* h = handle.get();
        // Each hop has a new handle and a new Transfer, so the byte counts and the time limits
        // start again with every redirect.
        Transfer t;
        t.curl = &curl;
        t.handle = h;
        t.options = &options;
        t.sink = &sink;
        char detail[CURL_ERROR_SIZE] = {};
        curl.easy_setopt(h, CURLOPT_URL, url.c_str());
        curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 makes curl require that the certificate names the host it connected to.
        curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.ca_file.empty()) curl.easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
        // Keeps curl from using signals for its timeouts, which would not suit a program with
        // several threads.
        curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
        curl.easy_setopt(h, CURLOPT_TIMEOUT, options.limits.total_seconds);
        curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.limits.stall_seconds);
        curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.limits.max_bytes));
        curl.easy_setopt(h, CURLOPT_USERAGENT, "Quirevale updater");
        curl.easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
        curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
        curl.easy_setopt(h, CURLOPT_WRITEDATA, &t);
        const CURLcode code = curl.easy_perform(h);
        if (code != CURLE_OK) return std::unexpected(curl_failure(code, t, detail, url));
        const long status = status_of(curl, h);
        // Only 200 is a success, the same status for which on_body feeds the sink. An answer such
        // as 204 or 206 ends in the error below.
        if (status == 200) return {};
        if (status >= 300 && status < 400) {
            char* next = nullptr;
            curl.easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
            if (next == nullptr) return std::unexpected("the server redirected without saying where");
            // The text belongs to the curl handle, which is cleaned up at the end of this pass, so
            // it is copied now.
            url = next;
            if (!is_https(url))
                return std::unexpected("refused a redirect to " + url + ", which is not HTTPS");
            continue;
        }
        return std::unexpected("the server answered " + std::to_string(status) + " for " + url);
    }
    return std::unexpected("the server redirected more than " + std::to_string(options.limits.max_redirects) +
                           " times");
}

}  // namespace qv::update
