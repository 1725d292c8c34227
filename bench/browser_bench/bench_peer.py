#!/usr/bin/python3
"""Starts a private S3 peer on 127.0.0.1 holding one folder of COUNT objects, for browser_bench.

  bench_peer.py s3rver DIR COUNT PREFIX
  bench_peer.py swift DIR COUNT PREFIX

The folder is PREFIX/file000000.txt ... in the bucket "bench". The peer keeps its files in DIR
(made when missing; a second run on the same DIR with the same COUNT skips the filling). It prints
one line "endpoint=URL access_key=K secret_key=S bucket=bench" once the folder is listable, then
serves until it gets SIGTERM or SIGINT, and stops its servers.
"""
import io
import os
import signal
import socket
import subprocess
import sys
import tarfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUCKET = 'bench'


def free_ports(count):
    ports, sockets = [], []
    for _ in range(count):
        s = socket.socket()
        s.bind(('127.0.0.1', 0))
        sockets.append(s)
        ports.append(s.getsockname()[1])
    for s in sockets:
        s.close()
    return ports


def wait_port(port, procs, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for p in procs:
            if p.poll() is not None:
                sys.exit('a server exited with %d' % p.returncode)
        try:
            socket.create_connection(('127.0.0.1', port), 0.5).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit('port %d not open in %d s' % (port, seconds))


def names(count, prefix):
    return ['%s/file%06d.txt' % (prefix, i) for i in range(count)]


def fill_marker(directory, count):
    return os.path.join(directory, 'filled-%d' % count)


# s3rver keeps each object as KEY._S3rver_object with its MD5 and metadata beside it: writing
# those files before it starts takes seconds, 100,000 PUTs take many minutes.
def fill_s3rver(data, count, prefix):
    bucket = os.path.join(data, BUCKET)
    os.makedirs(os.path.join(bucket, prefix), exist_ok=True)
    body = b'x'
    md5 = '9dd4e461268c8034f5c8564e155c67a6'
    for key in names(count, prefix):
        path = os.path.join(bucket, key)
        with open(path + '._S3rver_object', 'wb') as f:
            f.write(body)
        with open(path + '._S3rver_object.md5', 'w') as f:
            f.write(md5)
        with open(path + '._S3rver_metadata.json', 'w') as f:
            f.write('{"content-type": "text/plain"}')


def run_s3rver(directory, count, prefix):
    data = os.path.join(directory, 'data')
    os.makedirs(data, exist_ok=True)
    if not os.path.exists(fill_marker(directory, count)):
        fill_s3rver(data, count, prefix)
        open(fill_marker(directory, count), 'w').close()
    port = free_ports(1)[0]
    script = os.path.join(ROOT, 'tests/support/npm/node_modules/s3rver/bin/s3rver.js')
    log = open(os.path.join(directory, 's3rver.log'), 'ab')
    proc = subprocess.Popen(['node', '--openssl-legacy-provider', script, '--directory', data, '--address',
                             '127.0.0.1', '--port', str(port), '--no-vhost-buckets', '--configure-bucket',
                             BUCKET], stdout=log, stderr=log)
    wait_port(port, [proc])
    return [proc], 'endpoint=http://127.0.0.1:%d access_key=S3RVER secret_key=S3RVER bucket=%s' % (port, BUCKET)


COMMON = """[DEFAULT]
bind_ip = 127.0.0.1
bind_port = {port}
workers = 0
user = {user}
swift_dir = {dir}
devices = {dir}/devices
mount_check = false
disable_fallocate = true
fallocate_reserve = 0
recon_cache_path = {dir}/cache
log_udp_host = 127.0.0.1
log_udp_port = {proxy}
log_level = WARNING

"""

SWIFT_CONF = """[swift-hash]
swift_hash_path_suffix = halvane-bench-suffix
swift_hash_path_prefix = halvane-bench-prefix

[storage-policy:0]
name = Policy-0
default = yes
"""

# The test peer's pipeline with bulk added, so the folder is filled from tar archives.
PROXY = """[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats bulk s3api tempauth copy slo dlo versioned_writes symlink proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true
error_suppression_interval = 0

[filter:catch_errors]
use = egg:swift#catch_errors
[filter:gatekeeper]
use = egg:swift#gatekeeper
[filter:healthcheck]
use = egg:swift#healthcheck
[filter:proxy-logging]
use = egg:swift#proxy_logging
[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:{memcached}
[filter:listing_formats]
use = egg:swift#listing_formats
[filter:bulk]
use = egg:swift#bulk
[filter:s3api]
use = egg:swift#s3api
location = us-east-1
allow_multipart_uploads = true
s3_acl = false
[filter:tempauth]
use = egg:swift#tempauth
user_test_tester = testing .admin
[filter:copy]
use = egg:swift#copy
[filter:slo]
use = egg:swift#slo
[filter:dlo]
use = egg:swift#dlo
[filter:versioned_writes]
use = egg:swift#versioned_writes
allow_object_versioning = true
[filter:symlink]
use = egg:swift#symlink
"""


def swift_request(method, url, headers=None, body=None):
    req = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    with urllib.request.urlopen(req, timeout=3600) as reply:
        return reply.headers, reply.read()


def fill_swift(proxy, count, prefix, parallel=4):
    headers, _ = swift_request('GET', 'http://127.0.0.1:%d/auth/v1.0' % proxy,
                               {'X-Storage-User': 'test:tester', 'X-Storage-Pass': 'testing'})
    token, storage = headers['X-Auth-Token'], headers['X-Storage-Url']
    swift_request('PUT', storage + '/' + BUCKET, {'X-Auth-Token': token})
    keys = names(count, prefix)
    chunks = [keys[i::parallel] for i in range(parallel)]

    def upload(chunk):
        buffer = io.BytesIO()
        with tarfile.open(fileobj=buffer, mode='w') as tar:
            for key in chunk:
                info = tarfile.TarInfo(key)
                info.size = 1
                tar.addfile(info, io.BytesIO(b'x'))
        swift_request('PUT', storage + '/' + BUCKET + '?extract-archive=tar',
                      {'X-Auth-Token': token, 'Accept': 'application/json'}, buffer.getvalue())

    threads = [threading.Thread(target=upload, args=(c,)) for c in chunks]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def run_swift(directory, count, prefix):
    for sub in ('devices/d0', 'cache'):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    memcached, account, container, obj, proxy = free_ports(5)
    user = os.environ.get('USER') or 'root'
    with open(os.path.join(directory, 'swift.conf'), 'w') as f:
        f.write(SWIFT_CONF)
    ports = {'account': account, 'container': container, 'object': obj, 'proxy': proxy}
    for name, port in ports.items():
        text = COMMON.format(port=port, user=user, dir=directory, proxy=proxy)
        if name == 'proxy':
            text += PROXY.format(memcached=memcached)
        else:
            text += '[pipeline:main]\npipeline = {0}-server\n\n[app:{0}-server]\nuse = egg:swift#{0}\n'.format(name)
        with open(os.path.join(directory, name + '.conf'), 'w') as f:
            f.write(text)
    env = dict(os.environ, EVENTLET_NO_GREENDNS='yes', PYTHONDONTWRITEBYTECODE='1')
    helper = os.path.join(ROOT, 'tests/support/swift_peer.py')
    log = open(os.path.join(directory, 'swift.log'), 'ab')
    procs = [subprocess.Popen(['/usr/bin/memcached', '-l', '127.0.0.1', '-p', str(memcached), '-U', '0', '-u', user],
                              stdout=log, stderr=log)]
    subprocess.check_call(['/usr/bin/python3', helper, 'rings', directory, str(account), str(container), str(obj)],
                          env=env, stdout=log, stderr=log)
    for name in ports:
        procs.append(subprocess.Popen(['/usr/bin/python3', helper, 'serve', directory, name + '-server',
                                       os.path.join(directory, name + '.conf')], env=env, stdout=log, stderr=log))
    for port in ports.values():
        wait_port(port, procs)
    if not os.path.exists(fill_marker(directory, count)):
        started = time.time()
        fill_swift(proxy, count, prefix)
        open(fill_marker(directory, count), 'w').close()
        sys.stderr.write('filled in %.0f s\n' % (time.time() - started))
    return procs, 'endpoint=http://127.0.0.1:%d access_key=test:tester secret_key=testing bucket=%s' % (proxy, BUCKET)


def main(argv):
    if len(argv) != 5 or argv[1] not in ('s3rver', 'swift'):
        sys.stderr.write(__doc__)
        return 2
    directory = os.path.abspath(argv[2])
    os.makedirs(directory, exist_ok=True)
    run = run_s3rver if argv[1] == 's3rver' else run_swift
    procs, line = run(directory, int(argv[3]), argv[4].strip('/'))
    print(line, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(0.5):
        if any(p.poll() is not None for p in procs):
            break
    for p in procs:
        if p.poll() is None:
            p.terminate()
    for p in procs:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
