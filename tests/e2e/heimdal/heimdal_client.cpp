// SPDX-License-Identifier: MIT
// A second Kerberos host for the plug-in: gets an initial ticket, or changes
// a password, with Heimdal's own API, so that the plug-in is loaded and asked
// by a library other than the one it was built for.
//
// usage: heimdal_client kinit PRINCIPAL     password on standard input; the
//                                           ticket goes to the default cache
//        heimdal_client kpasswd PRINCIPAL   old and new password on standard
//                                           input, one a line
#include <krb5.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// What one run holds of Heimdal's, released in reverse order.
struct HeimdalRun {
  krb5_context context = nullptr;
  krb5_principal principal = nullptr;
  krb5_creds creds{};
  bool have_creds = false;

  HeimdalRun() = default;
  HeimdalRun(const HeimdalRun &) = delete;
  HeimdalRun &operator=(const HeimdalRun &) = delete;
  ~HeimdalRun() {
    if (have_creds) krb5_free_cred_contents(context, &creds);
    if (principal != nullptr) krb5_free_principal(context, principal);
    if (context != nullptr) krb5_free_context(context);
  }

  int report(krb5_error_code code, const char *what) const {
    const char *message = krb5_get_error_message(context, code);
    std::cerr << "heimdal_client: " << what << ": " << message << " (" << code << ")\n";
    krb5_free_error_message(context, message);
    return 1;
  }

  // Initial credentials for the principal, for SERVICE or the ticket-granting
  // service when it is null.
  int get_creds(const std::string &password, const char *service) {
    if (krb5_error_code code = krb5_get_init_creds_password(
            context, &creds, principal, password.c_str(), nullptr, nullptr, 0, service, nullptr)) {
      return report(code, "getting initial credentials");
    }
    have_creds = true;
    return 0;
  }
};

int store_in_default_cache(HeimdalRun &run) {
  krb5_ccache cache = nullptr;
  if (krb5_error_code code = krb5_cc_default(run.context, &cache)) {
    return run.report(code, "opening the ticket cache");
  }
  krb5_error_code code = krb5_cc_initialize(run.context, cache, run.principal);
  if (code == 0) code = krb5_cc_store_cred(run.context, cache, &run.creds);
  krb5_cc_close(run.context, cache);
  if (code != 0) return run.report(code, "storing the ticket");
  std::cout << "heimdal_client: ticket stored\n";
  return 0;
}

// The change-password protocol, not the set-password one that Heimdal's
// newer call speaks: MIT's kadmind lets a user change only her own password,
// and that only through this protocol.
int change_password(HeimdalRun &run, const std::string &new_password) {
  int result_code = 0;
  krb5_data result_code_string{};
  krb5_data result_string{};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  krb5_error_code code = krb5_change_password(run.context, &run.creds, new_password.c_str(),
                                              &result_code, &result_code_string, &result_string);
#pragma GCC diagnostic pop
  krb5_data_free(&result_code_string);
  krb5_data_free(&result_string);
  if (code != 0) return run.report(code, "changing the password");
  if (result_code != 0) {
    std::cerr << "heimdal_client: the password-change service refused: " << result_code << "\n";
    return 1;
  }
  std::cout << "heimdal_client: password changed\n";
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool kinit = argc == 3 && std::strcmp(argv[1], "kinit") == 0;
  const bool kpasswd = argc == 3 && std::strcmp(argv[1], "kpasswd") == 0;
  if (!kinit && !kpasswd) {
    std::cerr << "usage: heimdal_client kinit|kpasswd PRINCIPAL\n";
    return 2;
  }
  std::string password, new_password;
  std::getline(std::cin, password);
  if (kpasswd) std::getline(std::cin, new_password);

  HeimdalRun run;
  if (krb5_init_context(&run.context) != 0) {
    std::cerr << "heimdal_client: cannot set up a Kerberos context\n";
    return 1;
  }
  if (krb5_error_code code = krb5_parse_name(run.context, argv[2], &run.principal)) {
    return run.report(code, "parsing the principal");
  }
  if (int failed = run.get_creds(password, kinit ? nullptr : "kadmin/changepw")) return failed;
  return kinit ? store_in_default_cache(run) : change_password(run, new_password);
}
