#include "core/mail/TlsConnection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "core/platform/MailReport.h"
#include "core/platform/StoppableWait.h"

namespace quorvel {
namespace {

using SteadyClock = std::chrono::steady_clock;
using ContextHandle = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using SessionHandle = std::unique_ptr<SSL, decltype(&SSL_free)>;

// OpenSSL writes with write(), which raises SIGPIPE on a connection the server has closed
// and would end the program. While one of its calls runs, this thread holds the signal
// back and takes a SIGPIPE that the call caused.
class SigpipeHeld {
public:
    SigpipeHeld() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

// Runs one OpenSSL call until it completes, waiting for the socket whenever the call asks
// to, but not past deadline. The call's result when positive; otherwise 0 for a connection
// the server closed cleanly and -1 for any other failure or the deadline (*timedOut).
template <typename Call>
int drive(SSL* ssl, int fd, SteadyClock::time_point deadline, bool* timedOut, Call call) {
    *timedOut = false;
    for (;;) {
        ERR_clear_error();
        int result;
        {
            const SigpipeHeld held;
            result = call();
        }
        if (result > 0)
            return result;
        const int error = SSL_get_error(ssl, result);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (error == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        else
            return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        int ready;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) {
                *timedOut = true;
                return -1;
            }
            ready = pollStoppable(fd, events, std::min<long long>(left.count(), 60000));
        } while (ready == 0);
        if (ready < 0)
            return -1;
    }
}

class TlsConnection final : public MailConnection {
public:
    TlsConnection(Socket socket, ContextHandle context, SessionHandle session)
        : m_socket(std::move(socket)), m_context(std::move(context)), m_session(std::move(session)) {}

    ~TlsConnection() override {
        // Tells the server that the session ends, without waiting for its answer; after a
        // failure OpenSSL must not be asked to.
        if (m_failed)
            return;
        ERR_clear_error();
        const SigpipeHeld held;
        SSL_shutdown(m_session.get());
    }

    bool encrypted() const override { return true; }
    std::unique_ptr<MailConnection> startTls(const std::string&, const Pop3Options&, int* failureCode,
                                             std::string*) override {
        *failureCode = mailresult::InternalError;
        return nullptr;
    }

    bool send(std::string_view text, std::chrono::milliseconds limit) override {
        const auto deadline = SteadyClock::now() + limit;
        std::size_t written = 0;
        while (written < text.size()) {
            bool timedOut = false;
            std::size_t piece = 0;
            const int result = drive(m_session.get(), m_socket.fd(), deadline, &timedOut, [&] {
                return SSL_write_ex(m_session.get(), text.data() + written, text.size() - written, &piece);
            });
            if (result <= 0) {
                m_failed = true;
                return false;
            }
            written += piece;
        }
        return true;
    }

protected:
    long long receiveSome(char* buffer, std::size_t size, long long timeoutMs, bool* timedOut) override {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        std::size_t got = 0;
        const int result = drive(m_session.get(), m_socket.fd(), deadline, timedOut,
                                 [&] { return SSL_read_ex(m_session.get(), buffer, size, &got); });
        // A read that only found nothing there in time leaves the session usable.
        if (result <= 0 && !*timedOut)
            m_failed = true;
        return result > 0 ? static_cast<long long>(got) : result;
    }

private:
    Socket m_socket;
    ContextHandle m_context;
    SessionHandle m_session;
    bool m_failed = false;
};

bool isDottedAddress(const std::string& host) {
    in_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

}  // namespace

std::string certificateRefusal(long verifyResult) {
    switch (verifyResult) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "unknown authority";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "issued for another name";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "not yet valid";
    case X509_V_ERR_CERT_REVOKED:
        return "revoked";
    default:
        return X509_verify_cert_error_string(verifyResult);
    }
}

std::unique_ptr<MailConnection> startTls(Socket socket, const std::string& host, const Pop3Options& options,
                                         int* failureCode, std::string* refusal) {
    const auto deadline = SteadyClock::now() + options.timeout;
    *failureCode = mailresult::InternalError;
    ContextHandle context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // A trust file that cannot be read trusts nobody: the handshake then fails, as it must.
    if (options.trustFile.empty())
        SSL_CTX_set_default_verify_paths(context.get());
    else
        SSL_CTX_load_verify_locations(context.get(), options.trustFile.c_str(), nullptr);

    SessionHandle session(SSL_new(context.get()), &SSL_free);
    if (!session || SSL_set_fd(session.get(), socket.fd()) != 1)
        return nullptr;
    X509_VERIFY_PARAM* verify = SSL_get0_param(session.get());
    X509_VERIFY_PARAM_set_hostflags(verify, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A name also goes out as the server name indication: SSL_set_tlsext_host_name spelled
    // out, as that macro hides a C cast.
    if (isDottedAddress(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(verify, host.c_str()) != 1)
            return nullptr;
    } else if (SSL_ctrl(session.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                        const_cast<char*>(host.c_str())) != 1 ||
               SSL_set1_host(session.get(), host.c_str()) != 1) {
        return nullptr;
    }

    *failureCode = mailresult::ConnectFailed;
    // OpenSSL waits on its own terms; the socket does not block, and every wait goes
    // through poll with what is left of the time.
    ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) | O_NONBLOCK);
    bool timedOut = false;
    const bool connected =
        drive(session.get(), socket.fd(), deadline, &timedOut, [&] { return SSL_connect(session.get()); }) > 0;
    // A handshake that the certificate check broke off leaves the check's reason behind.
    const long verified = SSL_get_verify_result(session.get());
    if (verified != X509_V_OK) {
        *failureCode = mailresult::CertificateRefused;
        *refusal = certificateRefusal(verified);
        return nullptr;
    }
    if (!connected || SSL_get0_peer_certificate(session.get()) == nullptr)
        return nullptr;
    return std::make_unique<TlsConnection>(std::move(socket), std::move(context), std::move(session));
}

}  // namespace quorvel
