#pragma once
// libcurl, loaded when the updater first fetches, so that the program does not load it and the TLS,
// LDAP, SSH and other libraries it links at every start.

#include <curl/curl.h>

#include <expected>
#include <string>

namespace qv::update {

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
};

// Loaded on the first call, from any thread, and set up for the process (its global initialisation
// done once); every later call answers the same. The error names what is missing.
std::expected<const CurlLibrary*, std::string> curl_library();

}  // namespace qv::update
