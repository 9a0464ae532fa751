# The libFuzzer harnesses: fuzz_<name>.cpp each, seed inputs in corpus/<name>/.
set(TESSARIN_FUZZ_HARNESSES detect csv cryptinfo yaps mobileam escaped_field hex_cipher vid)
