"""Signs S3 requests with botocore, as an independent reference for our Signature V4.

Reads a JSON list of cases on stdin, each {method, host, bucket, key, query: [[name, value|null]],
headers: [[name, value]], body, time: "yyyymmddThhmmssZ", access, secret, region}, builds each URL
with Python's own percent-encoding and prints one Authorization value per line.
"""
import datetime
import json
import sys
from urllib.parse import quote

import botocore.auth as auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


def sign(case):
    when = datetime.datetime.strptime(case["time"], "%Y%m%dT%H%M%SZ")

    class Pinned(datetime.datetime):
        @classmethod
        def utcnow(cls):
            return when

    auth.datetime.datetime = Pinned
    path = "/" + quote(case["bucket"], safe="")
    if case["key"]:
        path += "/" + quote(case["key"], safe="/-_.~")
    pairs = [quote(n, safe="-_.~") + "=" + quote(v or "", safe="-_.~") for n, v in case["query"]]
    url = "http://" + case["host"] + path + ("?" + "&".join(pairs) if pairs else "")
    request = AWSRequest(method=case["method"], url=url, data=case["body"].encode("utf-8"))
    for name, value in case["headers"]:
        request.headers[name] = value
    credentials = Credentials(case["access"], case["secret"])
    auth.S3SigV4Auth(credentials, "s3", case["region"]).add_auth(request)
    return request.headers["Authorization"]


for case in json.load(sys.stdin):
    print(sign(case))
