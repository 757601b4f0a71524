// A second Kerberos host for the plug-in: gets an initial ticket with
// Heimdal's own API, so that the plug-in is loaded and asked by a library
// other than the one it was built for.
//
// usage: heimdal_kinit PRINCIPAL   (password on standard input; the ticket
// goes to the default cache, KRB5CCNAME)
#include <krb5.h>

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
    std::cerr << "heimdal_kinit: " << what << ": " << message << " (" << code << ")\n";
    krb5_free_error_message(context, message);
    return 1;
  }
};

int store_in_default_cache(const HeimdalRun &run) {
  krb5_ccache cache = nullptr;
  if (krb5_error_code code = krb5_cc_default(run.context, &cache)) {
    return run.report(code, "opening the ticket cache");
  }
  krb5_error_code code = krb5_cc_initialize(run.context, cache, run.principal);
  if (code == 0)
    code = krb5_cc_store_cred(run.context, cache, const_cast<krb5_creds *>(&run.creds));
  krb5_cc_close(run.context, cache);
  return code == 0 ? 0 : run.report(code, "storing the ticket");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: heimdal_kinit PRINCIPAL\n";
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);

  HeimdalRun run;
  if (krb5_init_context(&run.context) != 0) {
    std::cerr << "heimdal_kinit: cannot set up a Kerberos context\n";
    return 1;
  }
  if (krb5_error_code code = krb5_parse_name(run.context, argv[1], &run.principal)) {
    return run.report(code, "parsing the principal");
  }
  if (krb5_error_code code =
          krb5_get_init_creds_password(run.context, &run.creds, run.principal, password.c_str(),
                                       nullptr, nullptr, 0, nullptr, nullptr)) {
    return run.report(code, "getting initial credentials");
  }
  run.have_creds = true;
  if (int failed = store_in_default_cache(run)) return failed;
  std::cout << "heimdal_kinit: ticket stored\n";
  return 0;
}
