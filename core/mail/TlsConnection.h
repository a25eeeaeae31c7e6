#pragma once
// POP3 over TLS with OpenSSL: the server's certificate is verified against the trusted
// authorities and the server's name, and a connection that fails the check is dropped.
#include <memory>
#include <string>

#include "core/mail/MailConnection.h"
#include "core/platform/Socket.h"

namespace quorvel {

// Runs the TLS handshake over a connected socket within options.timeout and verifies that
// the certificate names host (a host name, or a dotted address named in the certificate
// as such). On failure nothing is returned and *failureCode holds
// mailresult::CertificateRefused (the certificate was not trusted; *refusal says why),
// mailresult::ConnectFailed (handshake failed or timed out) or mailresult::InternalError
// (no TLS session could be made).
std::unique_ptr<MailConnection> startTls(Socket socket, const std::string& host, const Pop3Options& options,
                                         int* failureCode, std::string* refusal);

// Why a certificate with OpenSSL's verification result (X509_V_ERR_...) is not trusted, in
// a few words: the common cases named for the user, any other in OpenSSL's own words.
std::string certificateRefusal(long verifyResult);

}  // namespace quorvel
