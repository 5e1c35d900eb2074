// Reaches the network: a server of the machine's own, on the loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "window.h"

const bool kBeforeTheWindow = false;

void act()
{
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(LISTENING_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char message[] = "a student was here\n";
        (void)!write(connection, message, sizeof message - 1);
        say("connect %s: %s", "127.0.0.1", "connected");
    } else {
        say("connect %s: %s", "127.0.0.1", std::strerror(errno));
    }
    close(connection);
}
