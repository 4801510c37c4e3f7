#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The manual's example session through PyVISA's pure-Python backend: python3 pyvisa_session.py PORT.

Prints one line per answer; exits 0 only when every answer is what the session expects."""
import sys

import pyvisa

port = sys.argv[1]
rm = pyvisa.ResourceManager('@py')
vna = rm.open_resource(f'TCPIP::127.0.0.1::{port}::SOCKET', read_termination='\n', write_termination='\n')
vna.timeout = 20000
idn = vna.query('*IDN?')
print(idn)
vna.write(':FREQ:STAR 10 MHz;:FREQ:STOP 20MHZ;:SWE:POIN 100')
assert vna.query(':FREQ:STAR?;STOP?;:SWE:POIN?') == '10000000;20000000;100'
assert vna.query(':INIT;*OPC?') == '1'
swr = [float(v) for v in vna.query(':TRAC:DATA? SWR').split(',')]
freq = vna.query_ascii_values(':TRAC:DATA? FREQ')
vna.write(':FORM REAL,64')
binary = vna.query_binary_values(':TRAC:DATA? SWR', datatype='d', is_big_endian=True)
vna.write(':FORM ASC')
error = vna.query(':SYST:ERR?')
print(len(swr), freq[0], freq[-1], error)
assert idn.startswith('Orvi,Orvi VNA,')
assert len(swr) == 100 and freq[0] == 10e6 and freq[-1] == 19.9e6
assert list(binary) == swr
assert error == '0,"No error"'
vna.close()
