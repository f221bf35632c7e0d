#pragma once
// The hand-over to the running program when there is no session bus. GApplication hands a later
// start's command line to the first one over D-Bus; without a bus it lets every start be a first one,
// and each would open a window of its own on the same data folder. Then the first start listens on a
// socket in the data folder (the user's own, mode 0700) and a later start hands it its command line
// there, and ends.

#include <filesystem>
#include <functional>
#include <memory>

#include "shell/start_request.hpp"

namespace qv::shell {

// Listens while it lives; its calls come on the default main context. Gone, it removes its socket.
class InstanceSocket {
  public:
    struct Impl;
    explicit InstanceSocket(std::unique_ptr<Impl> impl);
    InstanceSocket(const InstanceSocket&) = delete;
    InstanceSocket& operator=(const InstanceSocket&) = delete;
    ~InstanceSocket();

  private:
    std::unique_ptr<Impl> impl_;
};

struct InstanceClaim {
    bool handed_over = false;                   // a running program took the start: end this one
    std::unique_ptr<InstanceSocket> listening;  // this start is the first, and listens for later ones
};

// Hands `start` to the program listening at `socket`; when none answers there, listens there itself
// and calls `arrived` with each later start. A socket that no one listens on, left by a run that was
// killed, is replaced. When the socket cannot be had (a path too long for a socket address, a folder
// that refuses it, a running program that took the connection and never answered) the answer is
// neither: this start goes on alone. Starts at the same moment are taken one at a time, by a lock
// beside the socket.
InstanceClaim claim_instance(const std::filesystem::path& socket, const StartRequest& start,
                             std::function<void(const StartRequest&)> arrived);

}  // namespace qv::shell
