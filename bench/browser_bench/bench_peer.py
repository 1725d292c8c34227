#!/usr/bin/python3
"""Starts a private S3 peer on 127.0.0.1 holding one folder of COUNT objects, for browser_bench.

  bench_peer.py s3rver DIR COUNT PREFIX [PASSWORD]
  bench_peer.py swift DIR COUNT PREFIX [PASSWORD]

The folder is PREFIX/file000000.txt ... in the bucket "bench". With PASSWORD, keys and contents are
what rclone's crypt remote (filename_encoding=base64) writes for those names, so the folder lists
through `rclone lsjson :crypt,...` and `browser_bench --password PASSWORD` alike. The peer keeps its files in DIR
(made when missing; a second run on the same DIR with the same COUNT skips the filling). It prints
one line "endpoint=URL access_key=K secret_key=S bucket=bench" once the folder is listable, then
serves until it gets SIGTERM or SIGINT, and stops its servers.
"""
import hashlib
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


def crypt_remote(directory, password, remote):
    obscured = rclone(directory, ['obscure', password]).strip()
    return ":crypt,remote='%s',password='%s',filename_encoding=base64:" % (remote, obscured)


def rclone(directory, args):
    env = dict(os.environ, HOME=directory)
    env.pop('AWS_CA_BUNDLE', None)
    return subprocess.check_output(['rclone', '--config', os.path.join(directory, 'rclone.conf')] + args,
                                   env=env, stderr=subprocess.DEVNULL).decode()


# What rclone's crypt remote writes for the folder: the plain files copied through a crypt remote
# over a local folder, then read back as (key, body) pairs.
def encrypted_objects(directory, count, prefix, password):
    open(os.path.join(directory, 'rclone.conf'), 'a').close()
    plain = os.path.join(directory, 'crypt-plain')
    encrypted = os.path.join(directory, 'crypt-encrypted')
    for key in names(count, prefix):
        os.makedirs(os.path.dirname(os.path.join(plain, key)), exist_ok=True)
        with open(os.path.join(plain, key), 'wb') as f:
            f.write(b'x')
    rclone(directory, ['copy', '--transfers', '16', plain, crypt_remote(directory, password, encrypted)])
    pairs = []
    for root, _, files in os.walk(encrypted):
        for name in files:
            path = os.path.join(root, name)
            with open(path, 'rb') as f:
                pairs.append((os.path.relpath(path, encrypted), f.read()))
    if len(pairs) != count:
        sys.exit('the crypt remote holds %d files of %d' % (len(pairs), count))
    return pairs


def objects(directory, count, prefix, password):
    if password:
        return encrypted_objects(directory, count, prefix, password)
    return [(key, b'x') for key in names(count, prefix)]


def fill_marker(directory, count):
    return os.path.join(directory, 'filled-%d' % count)


# s3rver keeps each object as KEY._S3rver_object with its MD5 and metadata beside it: writing
# those files before it starts takes seconds, 100,000 PUTs take many minutes.
def fill_s3rver(directory, data, count, prefix, password):
    bucket = os.path.join(data, BUCKET)
    for key, body in objects(directory, count, prefix, password):
        path = os.path.join(bucket, key)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        md5 = hashlib.md5(body).hexdigest()
        with open(path + '._S3rver_object', 'wb') as f:
            f.write(body)
        with open(path + '._S3rver_object.md5', 'w') as f:
            f.write(md5)
        with open(path + '._S3rver_metadata.json', 'w') as f:
            f.write('{"content-type": "text/plain"}')


def run_s3rver(directory, count, prefix, password):
    data = os.path.join(directory, 'data')
    os.makedirs(data, exist_ok=True)
    if not os.path.exists(fill_marker(directory, count)):
        fill_s3rver(directory, data, count, prefix, password)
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

# What a listing needs of the test peer's proxy pipeline, with bulk added so the folder is filled
# from tar archives: (filter, egg entry, options).
FILTERS = [
    ('catch_errors', 'catch_errors', ''),
    ('gatekeeper', 'gatekeeper', ''),
    ('healthcheck', 'healthcheck', ''),
    ('proxy-logging', 'proxy_logging', ''),
    ('cache', 'memcache', 'memcache_servers = 127.0.0.1:{memcached}\n'),
    ('listing_formats', 'listing_formats', ''),
    ('bulk', 'bulk', ''),
    ('s3api', 's3api', 'location = us-east-1\ns3_acl = false\n'),
    ('tempauth', 'tempauth', 'user_test_tester = testing .admin\n'),
]


def proxy_conf(memcached):
    names = [name for name, _, _ in FILTERS]
    text = '[pipeline:main]\npipeline = %s proxy-logging proxy-server\n\n' % ' '.join(names)
    text += '[app:proxy-server]\nuse = egg:swift#proxy\naccount_autocreate = true\nerror_suppression_interval = 0\n'
    for name, egg, options in FILTERS:
        text += '[filter:%s]\nuse = egg:swift#%s\n%s' % (name, egg, options.format(memcached=memcached))
    return text


def swift_request(method, url, headers=None, body=None):
    req = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    with urllib.request.urlopen(req, timeout=3600) as reply:
        return reply.headers, reply.read()


def fill_swift(directory, proxy, count, prefix, password, parallel=4):
    headers, _ = swift_request('GET', 'http://127.0.0.1:%d/auth/v1.0' % proxy,
                               {'X-Storage-User': 'test:tester', 'X-Storage-Pass': 'testing'})
    token, storage = headers['X-Auth-Token'], headers['X-Storage-Url']
    swift_request('PUT', storage + '/' + BUCKET, {'X-Auth-Token': token})
    pairs = objects(directory, count, prefix, password)
    chunks = [pairs[i::parallel] for i in range(parallel)]

    def upload(chunk):
        buffer = io.BytesIO()
        with tarfile.open(fileobj=buffer, mode='w') as tar:
            for key, body in chunk:
                info = tarfile.TarInfo(key)
                info.size = len(body)
                tar.addfile(info, io.BytesIO(body))
        swift_request('PUT', storage + '/' + BUCKET + '?extract-archive=tar',
                      {'X-Auth-Token': token, 'Accept': 'application/json'}, buffer.getvalue())

    threads = [threading.Thread(target=upload, args=(c,)) for c in chunks]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def run_swift(directory, count, prefix, password):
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
            text += proxy_conf(memcached)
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
        fill_swift(directory, proxy, count, prefix, password)
        open(fill_marker(directory, count), 'w').close()
        sys.stderr.write('filled in %.0f s\n' % (time.time() - started))
    return procs, 'endpoint=http://127.0.0.1:%d access_key=test:tester secret_key=testing bucket=%s' % (proxy, BUCKET)


def main(argv):
    if len(argv) not in (5, 6) or argv[1] not in ('s3rver', 'swift'):
        sys.stderr.write(__doc__)
        return 2
    directory = os.path.abspath(argv[2])
    os.makedirs(directory, exist_ok=True)
    run = run_s3rver if argv[1] == 's3rver' else run_swift
    procs, line = run(directory, int(argv[3]), argv[4].strip('/'), argv[5] if len(argv) == 6 else None)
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
