/*
 * Finds a loopback TCP port that is free at this moment. It binds a socket to port 0 and reads
 * back the port the kernel picked. The socket closes on return, which releases the port. Each
 * failing call throws std::runtime_error with the errno text.
 */
#include "support/FreePort.h"

#include "support/UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

std::uint16_t FreePort()
{
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid())
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose any unused ephemeral port.
    address.sin_port = 0;
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("bind 127.0.0.1:0: ") + std::strerror(errno));

    socklen_t length = sizeof address;
    if (::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
    // sin_port is in network byte order, hence ntohs.
    return ntohs(address.sin_port);
}

}  // namespace testsupport
