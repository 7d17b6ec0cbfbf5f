// The one way our code includes Boost.Asio and Boost.Beast (WebSocket, TLS). Asio 1.74's awaitable.hpp
// uses std::exchange without including <utility>, which GCC 12 in C++20 rejects; including it first here
// cures that for every user.
#pragma once

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
