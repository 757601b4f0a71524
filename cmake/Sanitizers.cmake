# Sanitizer builds; filled in by the hardening work.
