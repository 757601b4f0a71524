// A second Kerberos host for the plug-in: gets an initial ticket with
// Heimdal's own API, so that the plug-in is loaded and asked by a library
// other than the one it was built for.
//
// usage: heimdal_kinit PRINCIPAL   (password on standard input; the ticket
// goes to the default cache, KRB5CCNAME)
#include <krb5.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

int report(krb5_context context, krb5_error_code code, const char *what) {
  const char *message = krb5_get_error_message(context, code);
  std::cerr << "heimdal_kinit: " << what << ": " << message << " (" << code << ")\n";
  krb5_free_error_message(context, message);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: heimdal_kinit PRINCIPAL\n";
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);

  krb5_context raw_context = nullptr;
  if (krb5_init_context(&raw_context) != 0) {
    std::cerr << "heimdal_kinit: cannot set up a Kerberos context\n";
    return 1;
  }
  std::unique_ptr<krb5_context_data, decltype(&krb5_free_context)> context(raw_context,
                                                                            krb5_free_context);

  krb5_principal principal = nullptr;
  if (krb5_error_code code = krb5_parse_name(raw_context, argv[1], &principal)) {
    return report(raw_context, code, "parsing the principal");
  }
  auto free_principal = [&](krb5_principal p) { krb5_free_principal(raw_context, p); };
  std::unique_ptr<krb5_principal_data, decltype(free_principal)> principal_guard(principal,
                                                                                 free_principal);

  krb5_creds creds{};
  if (krb5_error_code code =
          krb5_get_init_creds_password(raw_context, &creds, principal, password.c_str(), nullptr,
                                       nullptr, 0, nullptr, nullptr)) {
    return report(raw_context, code, "getting initial credentials");
  }
  auto free_creds = [&](krb5_creds *c) { krb5_free_cred_contents(raw_context, c); };
  std::unique_ptr<krb5_creds, decltype(free_creds)> creds_guard(&creds, free_creds);

  krb5_ccache cache = nullptr;
  if (krb5_error_code code = krb5_cc_default(raw_context, &cache)) {
    return report(raw_context, code, "opening the ticket cache");
  }
  krb5_error_code code = krb5_cc_initialize(raw_context, cache, principal);
  if (code == 0) code = krb5_cc_store_cred(raw_context, cache, &creds);
  krb5_cc_close(raw_context, cache);
  if (code != 0) return report(raw_context, code, "storing the ticket");
  std::cout << "heimdal_kinit: ticket stored\n";
  return 0;
}
