#!/usr/bin/env bash
# Makes a test CA and the certificates the tests use, in <dir>:
#   ca.crt                  the test authority (the tests' extra trust anchor)
#   server.crt/.key         <domain> and *.<domain>, signed by the CA
#   wronghost.crt/.key      another name, signed by the CA
#   expired.crt/.key        <domain>, signed by the CA, no longer valid
#   selfsigned.crt/.key     <domain>, signed by itself
set -euo pipefail
out=${1:?dir}; domain=${2:?domain}
cd "$out"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 30 \
  -subj "/CN=Velmora Test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign"

sign() {  # name cn san startdate enddate
  local name=$1 cn=$2 san=$3 start=$4 end=$5
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$cn"
  mkdir -p ca-db; : > ca-db/index.txt; echo 01 > ca-db/serial
  [ -f ca-db/serial.next ] && cp ca-db/serial.next ca-db/serial
  cat > ca.cnf <<CNF
[ ca ]
default_ca = test_ca
[ test_ca ]
dir = ca-db
database = ca-db/index.txt
new_certs_dir = ca-db
serial = ca-db/serial
default_md = sha256
policy = any
copy_extensions = none
unique_subject = no
[ any ]
commonName = supplied
[ ext ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = $san
CNF
  openssl ca -batch -config ca.cnf -cert ca.crt -keyfile ca.key -in "$name.csr" -out "$name.crt" \
    -startdate "$start" -enddate "$end" -extensions ext -notext
  cp ca-db/serial ca-db/serial.next
  rm -f "$name.csr"
}

now=$(date -u +%Y%m%d%H%M%SZ)
later=$(date -u -d '+30 days' +%Y%m%d%H%M%SZ)
sign server "$domain" "DNS:$domain,DNS:*.$domain" "$now" "$later"
sign wronghost "other.invalid" "DNS:other.invalid,DNS:*.other.invalid" "$now" "$later"
sign expired "$domain" "DNS:$domain,DNS:*.$domain" \
  "$(date -u -d '-20 days' +%Y%m%d%H%M%SZ)" "$(date -u -d '-10 days' +%Y%m%d%H%M%SZ)"
openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -out selfsigned.crt -days 30 \
  -subj "/CN=$domain" -addext "subjectAltName=DNS:$domain,DNS:*.$domain"
chmod 644 ./*.key
