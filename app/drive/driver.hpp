#pragma once
// The headless driver: the command table without a window, for end-to-end tests, benchmarks and
// acceptance checks. One JSON request per input line,
//
//     {"id":1,"command":"open_paths","args":{"paths":["a.pdf"]}}
//     {"id":2,"command":"add_asset","bodyFile":"a.png","headers":{"x-remove-bg":"0"}}
//
// and one flushed line per answer on the output, in the order the calls finish:
//
//     {"id":1,"ok":[...]}   {"id":2,"error":"image error: ..."}   {"id":3,"bytesFile":"/tmp/..."}
//
// Raw answers go to a new file in $TMPDIR (else /tmp). The id is echoed as it was sent. Nothing else
// is ever written to the output.

#include <cstdio>
#include <istream>

#include "commands/state.hpp"

namespace qv {

// Answers every request of `input` on the file descriptor `output` and returns once the input has
// ended and every call is answered.
void run_driver(AppState& state, std::istream& input, int output);

}  // namespace qv
