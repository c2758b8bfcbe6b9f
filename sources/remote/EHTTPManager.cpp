/*
 * Passes each request straight to http::sendRequest with default-constructed timeouts and checks
 * nothing itself; host is moved because this copy is not needed again.
 */
#include "remote/EHTTPManager.h"

#include <utility>

#include "remote/HTTP_exchange.h"

EHTTPManager::EHTTPManager(void* owner) : INTEG_functions(static_cast<INTEG_topClass*>(owner)) {}

bool EHTTPManager::sendRequestToDeck(std::string host, std::string port, std::string third,
                                     std::string body, std::string* head, std::string* json)
{
    return http::sendRequest(std::move(host), port, third, body, head, json, http::Timeouts());
}
