// zarnauthdemo: the authentication service for the demo, over HTTPS on
// 127.0.0.1. Prints its base URL ("https://127.0.0.1:PORT/auth/v1/") on the
// first line of standard output once it accepts connections, and ends on
// SIGINT or SIGTERM.

#include <httplib.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo/DemoAccounts.h"
#include "demo/OpenIdDemoPage.h"

namespace {

constexpr const char* kUsage =
    "usage: zarnauthdemo --cert FILE --key FILE [--port N]\n"
    "  serves POST /auth/v1/auth and /auth/v1/otpAuth on https://127.0.0.1:PORT\n"
    "  and, for OpenID, GET /auth/v1/auth?idp=line_id or ?idp=twitter\n"
    "  (PORT 0 or absent: one the system chooses); accounts, all with the password\n"
    "  \"zarn\": player, otpplayer (one-time password 123456), locked, suspended,\n"
    "  unregistered\n";

struct Options {
    std::string certificate;
    std::string key;
    int port = 0;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--cert")
            options.certificate = value;
        else if (option == "--key")
            options.key = value;
        else if (option == "--port")
            options.port = std::atoi(value.c_str());
        else
            return false;
    }
    return argc % 2 == 1 && !options.certificate.empty() && !options.key.empty() && options.port >= 0 &&
           options.port <= 65535;
}

void Answer(httplib::Response& response, const std::string& body)
{
    response.set_content(body, "application/json; charset=utf-8");
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // The stop signals go to one waiting thread, which may stop the server;
    // a handler could not. Blocked before any thread starts, so all inherit it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-answer must not end the service.
    std::signal(SIGPIPE, SIG_IGN);

    httplib::SSLServer server(options.certificate.c_str(), options.key.c_str());
    if (!server.is_valid()) {
        std::fprintf(stderr, "zarnauthdemo: cannot use the certificate %s with the key %s\n",
                     options.certificate.c_str(), options.key.c_str());
        return 1;
    }
    DemoAccounts accounts;
    server.Post("/auth/v1/auth", [&accounts](const httplib::Request& request, httplib::Response& response) {
        Answer(response, accounts.Login(request.body));
    });
    // The OpenID providers' pages, whose links end at the launcher's callback.
    server.Get("/auth/v1/auth", [](const httplib::Request& request, httplib::Response& response) {
        const auto page = OpenIdDemoPage::Page(request.get_param_value("idp"));
        if (!page) {
            response.status = 404;
            return;
        }
        response.set_content(*page, "text/html; charset=utf-8");
    });
    server.Post("/auth/v1/otpAuth", [&accounts](const httplib::Request& request, httplib::Response& response) {
        Answer(response, accounts.OneTimePassword(request.body));
    });

    const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                       : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "zarnauthdemo: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }

    std::atomic<bool> listenEnded{false};
    std::thread stopper([&server, &stopSignals, &listenEnded] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal that comes before the listener runs finds nothing to stop yet.
        while (!listenEnded) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    // The port accepts connections from bind on, so the URL may go out now.
    std::printf("https://127.0.0.1:%d/auth/v1/\n", port);
    std::fflush(stdout);
    const bool stopped = server.listen_after_bind();
    listenEnded = true;
    // Wakes the stopper when the server ended for another reason.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return stopped ? 0 : 1;
}
