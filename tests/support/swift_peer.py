#!/usr/bin/python3
"""Helper of the Swift test peer: builds its rings and runs one of its servers.

  swift_peer.py rings SWIFT_DIR ACCOUNT_PORT CONTAINER_PORT OBJECT_PORT
  swift_peer.py serve SWIFT_DIR SERVER_NAME CONF_FILE

Swift reads /etc/swift/swift.conf when its modules load; "serve" points it at
the peer's own swift.conf first, so the packaged limits never apply.
"""
import os
import sys

# Building the rings here takes a fraction of a second; nine
# swift-ring-builder runs would take several.
PART_POWER = 4


def build_rings(swift_dir, ports):
    from swift.common.ring import RingBuilder

    for name, port in zip(('account', 'container', 'object'), ports):
        builder = RingBuilder(PART_POWER, 1, 1)
        builder.add_dev({'id': 0, 'region': 1, 'zone': 1, 'ip': '127.0.0.1',
                         'port': int(port), 'device': 'd0', 'weight': 100,
                         'meta': ''})
        builder.rebalance()
        builder.get_ring().save(os.path.join(swift_dir, name + '.ring.gz'))


def serve(swift_dir, server_name, conf_file):
    from swift.common import utils

    utils.SWIFT_CONF_FILE = os.path.join(swift_dir, 'swift.conf')
    utils.validate_configuration()
    # Only now: both modules read swift.conf when they are first imported.
    from swift.common import constraints, storage_policy
    constraints.reload_constraints()
    storage_policy.reload_storage_policies()

    from swift.common.wsgi import run_wsgi
    kwargs = {'verbose': True}
    if server_name == 'object-server':
        from swift.obj import server
        kwargs['global_conf_callback'] = server.global_conf_callback
    return run_wsgi(conf_file, server_name, **kwargs)


def main(argv):
    if len(argv) == 6 and argv[1] == 'rings':
        build_rings(argv[2], argv[3:6])
        return 0
    if len(argv) == 5 and argv[1] == 'serve':
        return serve(argv[2], argv[3], argv[4])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
