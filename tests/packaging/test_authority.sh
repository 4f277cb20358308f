# Sourced by the tests that serve https on loopback: a certificate authority of the test's own and
# the server's certificate for 127.0.0.1 that it signed, valid for two days, written to FOLDER as
# authority.crt, authority.key, server.crt and server.key.
# KEYS is ec (P-256, the default) or rsa (2048 bits): the tests under Wine take rsa, since Wine's
# certificate check refuses an ECDSA signature whose r or s is shorter than the curve's size, as
# about one in a hundred are (seen as "The signature of the certificate is invalid").
#   make_test_authority FOLDER [KEYS]
make_test_authority() {
  local folder=$1 keys=(-newkey ec -pkeyopt ec_paramgen_curve:P-256)
  [ "${2:-ec}" = ec ] || keys=(-newkey rsa:2048)
  openssl req -x509 "${keys[@]}" -nodes -keyout "$folder/authority.key" \
    -out "$folder/authority.crt" -days 2 -subj "/CN=Solvane Test Authority" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
  openssl req "${keys[@]}" -nodes -keyout "$folder/server.key" \
    -out "$folder/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' >"$folder/server.ext"
  openssl x509 -req -in "$folder/server.csr" -CA "$folder/authority.crt" -CAkey "$folder/authority.key" \
    -CAcreateserial -days 2 -extfile "$folder/server.ext" -out "$folder/server.crt" 2>/dev/null
}
