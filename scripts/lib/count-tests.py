"""Prints "PASSED FAILED SKIPPED" for the test cases of XML reports: CTest's
JUnit report (ctest --output-junit) or GoogleTest's (--gtest_output=xml).
Usage: count-tests.py REPORT..."""
import sys
import xml.etree.ElementTree as ElementTree

passed = failed = skipped = 0
for report in sys.argv[1:]:
    for case in ElementTree.parse(report).iter("testcase"):
        # CTest marks a case by its status and a child element; GoogleTest by
        # its status, its result and a child element for each failure.
        status = case.get("status", "run")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failed += 1
        elif (case.find("skipped") is not None or status in ("notrun", "disabled")
              or case.get("result") in ("skipped", "suppressed")):
            skipped += 1
        else:
            passed += 1
print(passed, failed, skipped)
