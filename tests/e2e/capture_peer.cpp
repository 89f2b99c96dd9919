// A stand-in for the capture service's end of the viewer's link, for whole-program runs.
//   capture_peer record SOCKET FILE   accepts one connection and writes what it receives into FILE
//   capture_peer hang SOCKET          listens but never accepts: its queue is full, so connecting waits
//   capture_peer send SOCKET TEXT     connects and sends TEXT and a line end
// Both end by themselves after 30 s at the latest.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un AddressOf(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    return address;
}

int Listen(const char* path, int backlog) {
    const sockaddr_un address = AddressOf(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(path);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0) {
        std::perror("capture_peer: listen");
        return -1;
    }
    return fd;
}

int Record(const char* path, const char* file) {
    const int server = Listen(path, 4);
    if (server < 0)
        return 1;
    const int peer = accept(server, nullptr, nullptr);
    std::string received;
    char buffer[256];
    ssize_t n;
    while (peer >= 0 && (n = read(peer, buffer, sizeof buffer)) > 0)
        received.append(buffer, std::size_t(n));
    FILE* out = std::fopen(file, "wb");
    if (!out)
        return 1;
    std::fwrite(received.data(), 1, received.size(), out);
    std::fclose(out);
    return 0;
}

// A queue of length 0 holds one pending connection; this program's own connection fills it.
int Hang(const char* path) {
    const int server = Listen(path, 0);
    if (server < 0)
        return 1;
    const sockaddr_un address = AddressOf(path);
    const int self = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(self, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("capture_peer: connect");
        return 1;
    }
    pause();
    return 0;
}

int Send(const char* path, const std::string& text) {
    const sockaddr_un address = AddressOf(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("capture_peer: connect");
        return 1;
    }
    const std::string line = text + "\n";
    return write(fd, line.data(), line.size()) == ssize_t(line.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    alarm(30);
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "record" && argc == 4)
        return Record(argv[2], argv[3]);
    if (mode == "hang" && argc == 3)
        return Hang(argv[2]);
    if (mode == "send" && argc == 4)
        return Send(argv[2], argv[3]);
    std::fprintf(stderr, "usage: capture_peer record SOCKET FILE | hang SOCKET | send SOCKET TEXT\n");
    return 2;
}
