#!/usr/bin/env python3
"""Runs a set of hostile clients against one build of zaviro-devserver and
prints one line per attack with what it achieved, so that two builds can be
compared with the same figures. Every server is started fresh on 127.0.0.1
(port 0) in a temporary data folder; all traffic stays on loopback and every
loop is bounded.

    scripts/hostile_probe.py build/default/devserver/zaviro-devserver [--only NAME]
"""

import argparse
import base64
import concurrent.futures
import glob
import hashlib
import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

VIDEO = "/ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=80716"


class Server:
    def __init__(self, program, reduced=True, extra=()):
        self.data = tempfile.mkdtemp(prefix="zaviro-probe-")
        args = [program, "--port", "0", "--data", self.data, "--quiet", "--no-video-pregeneration"]
        if reduced:
            args.append("--reduced-password-cost")
        self.proc = subprocess.Popen(list(args) + list(extra), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        match = re.search(r"127\.0\.0\.1:(\d+)", line)
        if not match:
            raise RuntimeError("server did not start: " + line)
        self.port = int(match.group(1))

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.data, ignore_errors=True)

    def request(self, method, path, body=None, headers=None, source="127.0.0.1", timeout=60):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout,
                                       source_address=(source, 0))
        h = dict(headers or {})
        data = None
        if body is not None:
            data = body if isinstance(body, (bytes, str)) else json.dumps(body)
            h.setdefault("Content-Type", "application/json")
        c.request(method, path, body=data, headers=h)
        r = c.getresponse()
        text = r.read().decode("utf-8", "replace")
        out = (r.status, text, dict(r.getheaders()))
        c.close()
        return out

    def json(self, method, path, body=None, token=None, headers=None, source="127.0.0.1"):
        h = dict(headers or {})
        if token:
            h["Authorization"] = "Bearer " + token
        status, text, head = self.request(method, path, body, h, source)
        try:
            parsed = json.loads(text)
        except ValueError:
            parsed = {}
        return status, parsed, head.get("X-Session-Token", "")

    def sign_in(self, email, password, headers=None):
        q = "/user/?u=" + urllib.parse.quote(email, safe="") + "&p=" + urllib.parse.quote(
            password, safe="")
        return self.json("GET", q, headers=headers)

    def mails(self, to=None, purpose=None):
        found = []
        for name in sorted(glob.glob(os.path.join(self.data, "outbox", "*.eml"))):
            with open(name, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if to and "To: " + to not in text:
                continue
            if purpose and "X-Zaviro-Purpose: " + purpose not in text:
                continue
            code = re.search(r"X-Zaviro-Code: (\S+)", text)
            found.append(code.group(1) if code else "")
        return found


def google_proof(s, identity="sara"):
    verifier = base64.urlsafe_b64encode(os.urandom(32)).rstrip(b"=").decode()
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(
        b"=").decode()
    form = {"response_type": "code", "client_id": "zaviro-desktop.apps.zaviro.test",
            "redirect_uri": "http://127.0.0.1:5999/callback", "state": "s",
            "code_challenge": challenge, "code_challenge_method": "S256", "scope": "openid email",
            "identity": identity}
    _, _, head = s.request("POST", "/idp/google/consent", urllib.parse.urlencode(form),
                           {"Content-Type": "application/x-www-form-urlencoded"})
    code = urllib.parse.parse_qs(urllib.parse.urlparse(head["Location"]).query)["code"][0]
    token_form = {"grant_type": "authorization_code", "code": code,
                  "redirect_uri": form["redirect_uri"], "client_id": form["client_id"],
                  "code_verifier": verifier}
    _, text, _ = s.request("POST", "/idp/google/token", urllib.parse.urlencode(token_form),
                           {"Content-Type": "application/x-www-form-urlencoded"})
    return json.loads(text)["id_token"]


def register_social(s, email, user_id, proof, name="سارة"):
    body = {"Email": email, "Password": "Pl@ceh0ld7", "FullName": name, "Gender": -1,
            "IsVerify": True, "AuthenticationType": 2, "SocialType": 2, "SocialUserId": user_id,
            "UpdateSocailAccountPrifileInfo": False}
    return s.json("POST", "/user/RS/{RR}", body, headers={"X-Provider-Token": proof})


def register_email(s, email, password, name="طالب", source="127.0.0.1"):
    body = {"Email": email, "Password": password, "FullName": name, "Gender": -1,
            "IsVerify": False, "AuthenticationType": 1, "SocialType": 0, "SocialUserId": "",
            "UpdateSocailAccountPrifileInfo": False}
    return s.json("POST", "/user/RS/{RR}", body, source=source)


def sud(s, profile, token):
    q = json.dumps({"UserProfileId": profile, "DeviceId": "probe"})
    return s.json("GET", "/user/?sud=" + urllib.parse.quote(q, safe=""), token=token)[0]


def demo(s, key=None):
    headers = {"X-Device-Key": key} if key else None
    _, answer, token = s.sign_in("demo@zaviro.test", "zaviro-demo", headers)
    return answer, token


# --- the attacks -------------------------------------------------------------


def takeover(s):
    proof = google_proof(s, "sara")
    _, reg, _ = register_social(s, "sara.g@zaviro.test", "g-31415926", proof)
    victim = reg.get("UserProfileId", 0)
    conversion = {"Email": "sara.g@zaviro.test", "Password": "stranger-pass", "FullName": "دخيل",
                  "Gender": 1, "IsVerify": False, "AuthenticationType": 1, "SocialType": 0,
                  "SocialUserId": "", "UpdateSocailAccountPrifileInfo": True}
    s.json("POST", "/user/RS/{RR}", conversion)
    _, answer, token = s.sign_in("sara.g@zaviro.test", "stranger-pass")
    read = sud(s, victim, token) if token else 0
    module = s.json("POST", "/user/UEP/{UEPR}",
                    {"UserLoginInfoId": (answer.get("UserLoginInfo") or {}).get("Id", 0),
                     "CatExamModuleId": 1}, token=token)[0] if token else 0
    return ("victim's data read: %s, module changed: %s" % (
        "yes" if read == 200 else "no (%d)" % read, "yes" if module == 200 else "no (%d)" % module))


def late_answers(s):
    answer, token = demo(s)
    login = answer["UserLoginInfo"]["Id"]
    profile = answer["UserLoginInfo"]["UserProfileId"]
    s.json("POST", "/user/UEP/{UEPR}", {"UserLoginInfoId": login, "CatExamModuleId": 2},
           token=token)
    _, opened, _ = s.json("POST", "/Game/UL/{ULR}",
                          {"UserProfileId": profile, "RelationGameLevelandStageId": 1021,
                           "CatExamModuleId": 2}, token=token)
    scope = opened["ExamScopeMainId"]
    _, started, _ = s.json("GET", "/Game/SE/%d/2/1" % scope, token=token)
    attempt = started["ExamAttemptId"]
    items = [q["nAssessmentItemId"] for q in started["ExamQuestions"]]
    s.json("POST", "/Game/FE/{FER}", {"CatExamModuleId": 2, "ExamAttemptId": attempt,
                                      "UserProfileId": profile}, token=token)
    for item in items:
        _, detail, _ = s.json("POST", "/Game/GQSD/{QSDR}",
                              {"CatExamModuleId": 2, "ExamAttemptId": attempt,
                               "nAssessmentItemId": item}, token=token)
        right = [o["Id"] for o in detail.get("nAssessmentItemOption") or [] if o.get("IsAnswer")]
        if right:
            s.json("POST", "/Game/GEAI/{EAIR}",
                   {"CatExamModuleId": 2, "ExamAttemptId": attempt, "NextnAssessmentItemId": -100,
                    "AttemptednAssessmentItemId": item, "ReplyOptionId": right[0],
                    "ConsumedTimeMinutePart": 1, "ConsumedTimeSecondPart": 0,
                    "AttemptedSection": 0}, token=token)
    _, result, _ = s.json("POST", "/Game/GER/{ERR}",
                          {"CatExamModuleId": 2, "ExamAttemptId": attempt}, token=token)
    return "score after the review: %d/%d" % (result.get("CorrectQuestions", -1), len(items))


def timed_get(s, path="/", source="127.0.0.1", timeout=60):
    t = time.monotonic()
    try:
        status = s.request("GET", path, source=source, timeout=timeout)[0]
    except (OSError, http.client.HTTPException):
        status = -1
    return status, (time.monotonic() - t) * 1000


def slow_readers(s):
    s.request("GET", VIDEO, timeout=300)  # made once, before the readers come
    request = ("GET %s HTTP/1.1\r\nHost: a\r\n\r\n" % VIDEO).encode()
    held = []
    for _ in range(70):
        c = socket.socket()
        c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        c.connect(("127.0.0.1", s.port))
        c.sendall(request * 50)
        held.append(c)
    time.sleep(0.5)  # the probe's own pacing, not a measurement
    waits = [timed_get(s, timeout=30) for _ in range(3)]
    for c in held:
        c.close()
    return "normal request among 70 slow readers: %s" % ", ".join(
        "%d in %.0f ms" % w for w in waits)


def idle_sockets(s):
    held = []
    for _ in range(600):
        try:
            c = socket.create_connection(("127.0.0.1", s.port))
            held.append(c)
        except OSError:
            break
    time.sleep(0.2)
    refused = 0
    for _ in range(48):
        status, _ = timed_get(s, timeout=30)
        if status != 200:
            refused += 1
    for c in held:
        c.close()
    return "%d of 48 normal requests refused beside 600 idle sockets" % refused


def code_cap(s):
    register_email(s, "new@probe.test", "new-pass")
    code = s.mails("new@probe.test", "verify-email")[-1]
    for a in range(110):
        for i in range(10):
            s.json("GET", "/user/UV/ZZZZ-%04d" % (a * 10 + i), source="127.0.1.%d" % (a + 1))
    far = s.json("GET", "/user/UV/" + code, source="127.0.0.1")[1].get("Reason")
    register_email(s, "next@probe.test", "next-pass", source="127.0.2.1")
    code2 = s.mails("next@probe.test", "verify-email")[-1]
    for i in range(11):
        s.json("GET", "/user/UV/YYYY-%04d" % i, source="127.0.2.2")
    near = s.json("GET", "/user/UV/" + code2, source="127.0.2.2")[1].get("Reason")
    word = {2: "accepted", 3: "refused"}
    return "right code after 1100 strangers' guesses: %s; after a neighbour's 11: %s" % (
        word.get(far, far), word.get(near, near))


def owner_lockout(s):
    key = "k" * 64
    demo(s, key)
    for i in range(20):
        s.sign_in("demo@zaviro.test", "guess-%d" % i)
    refused = 0
    for i in range(40):  # the stranger keeps guessing between the owner's tries
        s.sign_in("demo@zaviro.test", "again-%d" % i)
        answer, _ = demo(s, key)
        if answer.get("Reason") != 2:
            refused += 1
    return "owner's right password refused %d of 40 times" % refused


def sessions_survive(s):
    a, token_a = demo(s)
    _, token_b = demo(s)
    login = a["UserLoginInfo"]["Id"]
    profile = a["UserLoginInfo"]["UserProfileId"]
    s.json("POST", "/user/CP/{CPR}", {"CheckOldPassword": True, "NewPassword": "new-pass-1",
                                       "OldPassword": "zaviro-demo", "UserLoginInfoId": login},
           token=token_a)
    after = sud(s, profile, token_b)
    return "other session after a password change: %s" % (
        "still works" if after == 200 else "refused (%d)" % after)


def hash_starvation(s):
    base = [timed_get(s)[1] for _ in range(5)]

    def one(i):
        try:
            return register_email(s, "flood%d@probe.test" % i, "pw-%d" % i,
                                  source="127.0.3.%d" % (i % 200 + 1))[0]
        except (OSError, http.client.HTTPException):
            return -1
    with concurrent.futures.ThreadPoolExecutor(100) as pool:
        flood = [pool.submit(one, i) for i in range(100)]
        during = []
        for _ in range(10):
            time.sleep(0.1)
            during.append(timed_get(s)[1])
        statuses = [f.result() for f in flood]
    return ("unrelated request %.1f ms before, at worst %.1f ms during 100 registrations "
            "(%d answered 503)" % (sorted(base)[2], max(during), statuses.count(503)))


def mail_flood(s):
    for i in range(100):
        _, _, token = register_email(s, "victim@probe.test", "pw-%d" % i, "مرسل%d" % i)
        s.json("POST", "/user/RS/{USEL}", {"Email": "away%d@probe.test" % i,
                                             "FullName": "مرسل%d" % i, "Password": "",
                                             "Gender": -1, "IsVerify": False,
                                             "AuthenticationType": 1, "SocialType": 0,
                                             "SocialUserId": "",
                                             "UpdateSocailAccountPrifileInfo": False}, token=token)
    return "%d mails to one mailbox from 100 rounds" % len(s.mails("victim@probe.test"))


def social_claim(s):
    proof = google_proof(s, "sara")  # the network vouches for sara.g@zaviro.test
    reason = register_social(s, "someone.else@probe.test", "g-31415926", proof)[1].get("Reason")
    return "registration with another e-mail than the network's: %s" % (
        "accepted as verified" if reason == 2 else "refused (%s)" % reason)


def small_items(s):
    out = []
    answer, token = demo(s)
    login = answer["UserLoginInfo"]["Id"]
    profile = answer["UserLoginInfo"]["UserProfileId"]
    s.json("POST", "/user/UEP/{UEPR}", {"UserLoginInfoId": login, "CatExamModuleId": 2},
           token=token)
    _, opened, _ = s.json("POST", "/Game/UL/{ULR}",
                          {"UserProfileId": profile, "RelationGameLevelandStageId": 1021,
                           "CatExamModuleId": 2}, token=token)
    _, started, _ = s.json("GET", "/Game/SE/%d/2/1" % opened["ExamScopeMainId"], token=token)
    s.json("POST", "/Game/UEAT/{UEATR}", {"ExamAttemptId": started["ExamAttemptId"],
                                           "CatExamModuleId": 2, "ConsumedTimeMinutePart": 1,
                                           "ConsumedTimeSecondPart": 0,
                                           "AttemptedSection": -7}, token=token)
    _, again, _ = s.json("GET", "/Game/SE/%d/2/1" % opened["ExamScopeMainId"], token=token)
    out.append("section -7 %s" % ("kept" if (again.get("ExamAttempt") or {}).get(
        "AttemptedSection") == -7 else "ignored"))
    lookalike = register_email(s, "\uff44\uff45mo@zaviro.test", "pw-1", source="127.0.4.1")[1]
    out.append("fullwidth e-mail %s" % ("accepted" if lookalike.get("Reason") == 2 else "refused"))
    bidi = register_email(s, "bidi@probe.test", "pw-1", "\u202eبالط", source="127.0.4.2")[1]
    out.append("bidi-override name %s" % ("accepted" if bidi.get("Reason") == 2 else "refused"))
    q = ("/idp/google/authorize?response_type=code&client_id=zaviro-desktop.apps.zaviro.test"
         "&state=s&code_challenge_method=S256&code_challenge=" + "c" * 43 + "&redirect_uri=")
    port = s.request("GET", q + "http://127.0.0.1:99999/cb")[0]
    crlf = s.request("GET", q + "http://127.0.0.1:5000/cb%0D%0AX:1")[0]
    out.append("redirect port 99999 %d, CRLF %d" % (port, crlf))
    walk = 0
    for code in range(2000):
        if s.request("GET", VIDEO.replace("80716", "%05d" % code) + "x", source="127.0.5.1")[0] == 403:
            walk += 1
    right = s.request("GET", "/ContentAuthorization/UpLoadFile/objective-701.vtt?accesscode=80716",
                      source="127.0.5.1")[0]
    out.append("video code after 2000 wrong: %d" % right)
    mode = oct(os.stat(os.path.join(s.data, "videos")).st_mode & 0o777)
    out.append("videos/ %s" % mode)
    return "; ".join(out)


ATTACKS = [
    ("1 social takeover", takeover, {}),
    ("2 late-answer forgery", late_answers, {}),
    ("3 slow readers", slow_readers, {}),
    ("4 idle sockets", idle_sockets, {}),
    ("5 global code cap", code_cap, {}),
    ("6 owner lockout", owner_lockout, {}),
    ("7 sessions survive", sessions_survive, {}),
    ("8 hash starvation", hash_starvation, {"reduced": False}),
    ("9 mail flood", mail_flood, {}),
    ("10 social e-mail", social_claim, {}),
    ("11 small items", small_items, {}),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    os.umask(0)  # as the probe ran it: what the server sets itself shows
    for name, attack, options in ATTACKS:
        if args.only and args.only not in name:
            continue
        s = Server(args.server, **options)
        try:
            line = attack(s)
        except Exception as e:  # one attack's failure does not stop the others
            line = "probe failed: %r" % (e,)
        finally:
            s.close()
        print("%-24s %s" % (name, line), flush=True)


if __name__ == "__main__":
    sys.exit(main())
