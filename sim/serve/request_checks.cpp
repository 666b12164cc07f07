// request_checks.cpp - the served page's session token and the checks of
// one request by its headers (see server.h).
#include <random>

#include "serve/server.h"

namespace sim {

namespace {

// Compares without stopping at the first difference.
bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string newSessionToken() {
  std::random_device rd;
  std::string t;
  static const char* HEX = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) t += HEX[rd() & 15];
  return t;
}

std::string requestRefusal(const std::string& host, const std::string& origin, const std::string& token,
                           const std::string& expectedToken, int port, bool needsToken) {
  std::string p = std::to_string(port);
  if (host != std::string(SERVE_ADDRESS) + ":" + p && host != "localhost:" + p) return "the Host is not this server";
  if (!origin.empty() && origin != std::string("http://") + SERVE_ADDRESS + ":" + p && origin != "http://localhost:" + p)
    return "the Origin is not this server";
  if (needsToken && !sameSecret(token, expectedToken)) return "the session token is missing or wrong";
  return "";
}

}  // namespace sim
