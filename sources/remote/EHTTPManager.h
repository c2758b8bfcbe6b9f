#pragma once
// HTTP client of model code: posts one JSON body to a deck served over HTTP/1.0 and hands back
// the reply's head and its JSON object, raw. The object keeps no state of its own; each call is
// one connection, closed before it returns.
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

#include <string>

class ZELINT_API EHTTPManager : public INTEG_functions {
public:
    // The owner is the main model (INTEG_topClass*), or null.
    explicit EHTTPManager(void* owner);

    // POST / to host:port with body as application/json. The port text's decimal value is the
    // port (80 below 1 or without digits; the low 16 bits otherwise). `third` must not be empty
    // but takes no part in the request. False at once for an empty host, port or third text, a
    // null head or json, or a host holding a blank or a control character (then after
    // "gethostbyname failed\n"). Otherwise each failing socket step writes its message on
    // standard output and gives false; a reply without '{' gives false too. On success head
    // receives the reply before its first '{' and json the rest through its last '}'; on failure
    // both are left as they were. The reply is read until it has ended (its Content-Length bytes
    // or its last chunk are in, or the server closes); one that ends short of its length fails
    // with the receive message. A connection must be made within 5 s, a reply that brings no byte
    // for 30 s fails with the receive message, and so does an exchange still going after 60 s. At
    // most 99,999 bytes of a reply are read.
    bool sendRequestToDeck(std::string host, std::string port, std::string third, std::string body,
                           std::string* head, std::string* json);
};
