"""The passwords the loopback accounts file names in its "# password:"
comment lines are the accounts' own: each hashes to its account's entry,
and every account has one. Usage: account-passwords.py ACCOUNTS_FILE"""
import hashlib
import sys

hashes, named = {}, {}
with open(sys.argv[1], encoding="utf-8") as f:
    for line in f:
        if line.startswith("# password: "):
            email, _, password = line[len("# password: "):].rstrip("\n").partition(" ")
            named[email] = password
            continue
        fields = line.split("#", 1)[0].split()
        if len(fields) >= 2:
            hashes[fields[0]] = fields[1]
bad = []
for email, digest in hashes.items():
    password = named.get(email)
    if password is None:
        bad.append(f"{email}: no password line")
    elif hashlib.sha1((password + email.lower()).encode("utf-16-le")).hexdigest() != digest:
        bad.append(f"{email}: \"{password}\" is not its password")
bad += [f"{email}: a password line for no account" for email in named if email not in hashes]
if bad:
    print("\n".join(bad))
    sys.exit(1)
print(f"{len(hashes)} account passwords check out")
