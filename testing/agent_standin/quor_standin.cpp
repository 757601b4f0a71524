// SPDX-License-Identifier: MIT
// Test and demo stand-in for the agent's client library, libquor.so.0.
//
// Its behaviour comes from a script file named by QUOR_STANDIN_SCRIPT, read
// afresh on every call, one directive a line ('#' starts a comment):
//
//   self N                        zelIsSelfTolvanex returns N (default 0)
//   session open|none             whether zelSessionOpen opens a session
//                                 (default: open)
//   status CODE|* N               zelLocateService status for an agent
//                                 service code (default 1: no answer)
//   addr CODE|* ADDRESS PORT TYPE an entry of the list handed out with
//                                 status 0; TYPE is dgram, stream or a number
//   leave CODE|*                  with a non-zero status, leave the addr
//                                 entries' list in the caller's pointer but
//                                 keep it: the stand-in frees it itself on
//                                 the next zelLocateService or
//                                 zelSessionClose, so a caller that reads or
//                                 releases it touches memory it does not own
//
// Without a script the stand-in behaves like a host with no agent running:
// not the agent, no session. Every call is appended as one line to the file
// named by QUOR_STANDIN_RECORD, when it is set; HANDLE is a pointer as %p
// prints it, or null:
//
//   zelIsSelfTolvanex -> N
//   zelSessionOpen KIND VERSION -> HANDLE     HANDLE: the cell on return
//   zelSessionClose HANDLE
//   zelLocateService HANDLE REALM CODE FAMILY SOCKTYPE list-in=null|set
//       -> STATUS entries=N [left=M]          (one line; N is 0 unless
//                                             STATUS is 0; left=M, the
//                                             entries of a list left under
//                                             'leave', only when one was)
//
// Both variables are read with secure_getenv: inside a setuid or setgid
// program, or one that gained capabilities, they count as unset, so the
// stand-in records nothing and reads no script there. Otherwise whoever runs
// such a program could make it append lines of their choosing to any file
// its owner may write.
#include <fcntl.h>
#include <netdb.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "locator/agent_client.h"

namespace {

// Any stable non-null address will do as a session handle.
int session_token;

// The list last left under 'leave'; the stand-in still owns it. Atomic, as
// hosts look services up from many threads at once.
std::atomic<struct addrinfo *> left_list{nullptr};

// Keeps `kept` (or nothing) as the left list and frees the one before.
void keep_left_list(struct addrinfo *kept) {
  if (struct addrinfo *before = left_list.exchange(kept)) freeaddrinfo(before);
}

void record(const char *format, ...) {
  const char *path = secure_getenv("QUOR_STANDIN_RECORD");
  if (path == nullptr) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > static_cast<int>(sizeof line) - 2) n = static_cast<int>(sizeof line) - 2;
  line[n++] = '\n';
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // A line that cannot be written is only a line missing from the log.
  [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<size_t>(n));
  close(fd);
}

FILE *open_script() {
  const char *path = secure_getenv("QUOR_STANDIN_SCRIPT");
  return path == nullptr ? nullptr : fopen(path, "re");
}

bool code_matches(const char *field, uint32_t code) {
  return strcmp(field, "*") == 0 || strtoul(field, nullptr, 10) == code;
}

int socket_type_from(const char *field) {
  if (strcmp(field, "dgram") == 0) return SOCK_DGRAM;
  if (strcmp(field, "stream") == 0) return SOCK_STREAM;
  return static_cast<int>(strtol(field, nullptr, 10));
}

// One entry as getaddrinfo would make it, so that freeaddrinfo releases it.
struct addrinfo *make_entry(const char *address, const char *port, int socket_type) {
  struct addrinfo hints = {};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  struct addrinfo *found = nullptr;
  if (getaddrinfo(address, port, &hints, &found) != 0) return nullptr;
  if (found->ai_next != nullptr) {
    freeaddrinfo(found->ai_next);
    found->ai_next = nullptr;
  }
  found->ai_socktype = socket_type;
  return found;
}

const char *handle_text(const void *session, char (&text)[32]) {
  if (session == nullptr) return "null";
  snprintf(text, sizeof text, "%p", session);
  return text;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t zelIsSelfTolvanex(void) {
  int32_t self = 0;
  if (FILE *script = open_script()) {
    char line[512];
    while (fgets(line, sizeof line, script) != nullptr) {
      sscanf(line, "self %d", &self);
    }
    fclose(script);
  }
  record("zelIsSelfTolvanex -> %d", self);
  return self;
}

__attribute__((visibility("default"))) int32_t zelSessionOpen(int32_t kind, int32_t version,
                                                              void **session) {
  bool open_session = false;
  if (FILE *script = open_script()) {
    open_session = true;
    char line[512];
    char word[16];
    while (fgets(line, sizeof line, script) != nullptr) {
      if (sscanf(line, "session %15s", word) == 1) open_session = strcmp(word, "open") == 0;
    }
    fclose(script);
  }
  if (open_session) *session = &session_token;
  char text[32];
  record("zelSessionOpen %d %d -> %s", kind, version, handle_text(*session, text));
  return open_session ? 0 : 1;
}

__attribute__((visibility("default"))) int32_t zelSessionClose(void *session) {
  keep_left_list(nullptr);
  char text[32];
  record("zelSessionClose %s", handle_text(session, text));
  return 0;
}

__attribute__((visibility("default"))) int32_t zelLocateService(void *session, const char *realm,
                                                                uint32_t service_code,
                                                                int32_t address_family,
                                                                int32_t socket_type,
                                                                struct addrinfo **list) {
  keep_left_list(nullptr);
  int32_t status = 1;
  bool leave = false;
  struct addrinfo *head = nullptr;
  struct addrinfo **tail = &head;
  int entries = 0;
  if (FILE *script = open_script()) {
    char line[512];
    char code[16], address[128], port[16], type[16];
    int value = 0;
    while (fgets(line, sizeof line, script) != nullptr) {
      if (sscanf(line, "status %15s %d", code, &value) == 2 && code_matches(code, service_code)) {
        status = value;
      } else if (sscanf(line, "leave %15s", code) == 1 && code_matches(code, service_code)) {
        leave = true;
      } else if (sscanf(line, "addr %15s %127s %15s %15s", code, address, port, type) == 4 &&
                 code_matches(code, service_code)) {
        if (struct addrinfo *entry = make_entry(address, port, socket_type_from(type))) {
          *tail = entry;
          tail = &entry->ai_next;
          ++entries;
        }
      }
    }
    fclose(script);
  }
  leave = leave && status != 0 && head != nullptr;
  char text[32];
  char left[24] = "";
  if (leave) snprintf(left, sizeof left, " left=%d", entries);
  record("zelLocateService %s %s %u %d %d list-in=%s -> %d entries=%d%s",
         handle_text(session, text), realm != nullptr ? realm : "(null)", service_code,
         address_family, socket_type, *list == nullptr ? "null" : "set", status,
         status == 0 ? entries : 0, left);
  if (status == 0) {
    *list = head;
  } else if (leave) {
    keep_left_list(head);
    *list = head;
  } else if (head != nullptr) {
    freeaddrinfo(head);
  }
  return status;
}

}  // extern "C"
