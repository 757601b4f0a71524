/* SPDX-License-Identifier: MIT */
/*
 * Made setuid root by secure_mode_test.sh: a setuid program that loads the
 * agent stand-in from the agent library's folder, as a setuid Kerberos
 * client loads it with the plug-in, and makes the two calls that read the
 * script and record a line each. It prints whether it runs in secure mode
 * and what the script made the calls answer.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "locator/agent_client.h"

int main(void) {
  void *standin = dlopen(ZEL_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (standin == NULL) {
    fprintf(stderr, "secure_mode_probe: %s\n", dlerror());
    return 2;
  }
  __typeof__(&zelIsSelfTolvanex) is_self =
      (__typeof__(&zelIsSelfTolvanex))dlsym(standin, "zelIsSelfTolvanex");
  __typeof__(&zelSessionOpen) session_open =
      (__typeof__(&zelSessionOpen))dlsym(standin, "zelSessionOpen");
  if (is_self == NULL || session_open == NULL) {
    fprintf(stderr, "secure_mode_probe: the stand-in lacks its calls\n");
    return 2;
  }
  void *session = NULL;
  const int32_t self = is_self();
  const int32_t opened = session_open(1, 1, &session);
  printf("euid %d secure %lu self %d session %s\n", (int)geteuid(), getauxval(AT_SECURE), (int)self,
         opened == 0 ? "open" : "none");
  return 0;
}
