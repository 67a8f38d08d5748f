// The scripted panel units (tests/peers/panel_unit.py) as a child process: started with its
// units, port and the console's address, commanded on its standard input, its JSON lines
// collected from its standard output by a reader thread; killed by its pid.
#pragma once

#include "tests/support/peerchild.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace paneltest {

// A parsed JSON value: the little the peer prints (objects, arrays, numbers, strings,
// booleans).
struct JSON {
  enum KIND { NONE, NUMBER, STRING, BOOL, ARRAY, OBJECT } kind = NONE;
  double number = 0;
  std::string text;
  bool flag = false;
  std::vector<JSON> items;
  std::map<std::string, JSON> fields;

  const JSON& operator[](const std::string& key) const {
    static const JSON none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
  }
  const JSON& operator[](size_t i) const {
    static const JSON none;
    return i < items.size() ? items[i] : none;
  }
  long integer() const { return long(number); }
  size_t size() const { return items.size(); }
  bool has(const std::string& key) const { return fields.count(key) != 0; }

  // A line that is no JSON object (the "ready" line) gives a NONE value.
  static JSON parse(const std::string& s) {
    size_t at = 0;
    if (s.empty() || s[0] != '{') return JSON();
    return value(s, at);
  }

 private:
  static void blanks(const std::string& s, size_t& at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r')) at++;
  }
  static std::string string(const std::string& s, size_t& at) {
    std::string out;
    for (at++; at < s.size() && s[at] != '"'; at++) {
      if (s[at] == '\\' && at + 1 < s.size()) at++;
      out += s[at];
    }
    at++;
    return out;
  }
  static JSON value(const std::string& s, size_t& at) {
    JSON v;
    blanks(s, at);
    if (at >= s.size()) return v;
    const char c = s[at];
    if (c == '{') {
      v.kind = OBJECT;
      at++;
      for (blanks(s, at); at < s.size() && s[at] != '}';) {
        std::string key = string(s, at);
        blanks(s, at);
        at++;  // ':'
        v.fields[key] = value(s, at);
        blanks(s, at);
        if (at < s.size() && s[at] == ',') at++;
        blanks(s, at);
      }
      at++;
    } else if (c == '[') {
      v.kind = ARRAY;
      at++;
      for (blanks(s, at); at < s.size() && s[at] != ']';) {
        v.items.push_back(value(s, at));
        blanks(s, at);
        if (at < s.size() && s[at] == ',') at++;
        blanks(s, at);
      }
      at++;
    } else if (c == '"') {
      v.kind = STRING;
      v.text = string(s, at);
    } else if (s.compare(at, 4, "true") == 0 || s.compare(at, 5, "false") == 0) {
      v.kind = BOOL;
      v.flag = s[at] == 't';
      at += v.flag ? 4 : 5;
    } else if (s.compare(at, 4, "null") == 0) {
      at += 4;
    } else {
      v.kind = NUMBER;
      size_t used = 0;
      v.number = std::stod(s.substr(at), &used);
      at += used;
    }
    return v;
  }
};

class PEER : public PEERCHILD {
 public:
  // Starts the peer with the units ("1.3,3.7"), the panel port and the console's address;
  // false (with a test failure) when it does not print "ready" within 30 s (a loaded
  // machine starts python slowly).
  bool start(const std::string& units, uint16_t port, const char* console) {
    if (!PEERCHILD::start({std::string(KVX_PEERS) + "/panel_unit.py", "--units", units,
                           "--port", std::to_string(port), "--console", console}))
      return false;
    const bool ready = waitline([](const std::string& l) { return l == "ready"; }, 30000);
    EXPECT_TRUE(ready) << "the panel peer did not start";
    return ready;
  }

  // One command line.
  void command(const std::string& line) { writeline(line); }

  // The datagram records (lines with "to") received so far, from the first not yet taken.
  std::vector<JSON> take() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<JSON> out;
    for (; taken < lines.size(); taken++) {
      JSON j = JSON::parse(lines[taken]);
      if (j.has("to")) out.push_back(j);
    }
    return out;
  }

  // Waits until a datagram record not yet taken satisfies pred; it and those before it are
  // taken. The record, or a NONE value after timeoutms.
  template <class PRED>
  JSON waitrecord(PRED pred, int timeoutms = 5000) {
    JSON found;
    waittaken(
        [&](const std::string& l) {
          JSON j = JSON::parse(l);
          if (!j.has("to") || !pred(j)) return false;
          found = j;
          return true;
        },
        timeoutms);
    return found;
  }

  // Sends "sync" and waits for its answer: every command before it has been carried out
  // and every datagram the peer had received by then is in the lines.
  bool sync() {
    const std::string token = std::to_string(++syncs);
    command("sync " + token);
    return waitline([&](const std::string& l) { return l == "{\"sync\":\"" + token + "\"}"; },
                    5000);
  }

  // Every datagram record so far, taken or not.
  std::vector<JSON> all() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<JSON> out;
    for (const std::string& l : lines) {
      JSON j = JSON::parse(l);
      if (j.has("to")) out.push_back(j);
    }
    return out;
  }

 private:
  int syncs = 0;
};

}  // namespace paneltest
